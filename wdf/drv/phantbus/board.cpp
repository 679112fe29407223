#include "phantbus/board.h"

#include "phantbus/boardrc.h"
#include "phantbus/nucleus_state.h"

#include <cstring>

namespace phantbus {
namespace {

template <typename T>
NTSTATUS answer(const T& value, void* output, size_t outputLength, size_t& written)
{
    if (outputLength < sizeof value)
        return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(output, &value, sizeof value);
    written = sizeof value;
    return STATUS_SUCCESS;
}

constexpr uint32_t kBoardCode32Answer = 42;

}  // namespace

void board_file_opened(BoardFiles& files, uint32_t netNumber)
{
    std::lock_guard guard(files.lock);
    if (files.openCount++ == 0 && files.smartSuspend) {
        // Nothing here sleeps on its own; the registration only says that
        // the board wants the system awake while a net is in use.
        files.systemStateHeld = true;
        osif_dbg_print(OSIF_TRACE_ERROR, "%s - PoRegisterSystemState for net %d (%p)\n", "CNULL", int(netNumber),
                       static_cast<void*>(&files));
    }
}

void board_file_closed(BoardFiles& files)
{
    std::lock_guard guard(files.lock);
    if (files.openCount > 0 && --files.openCount == 0 && files.systemStateHeld) {
        files.systemStateHeld = false;
        osif_dbg_print(OSIF_TRACE_ERROR, "%s - PoUnregisterSystemState(%p)\n", "CNULL", static_cast<void*>(&files));
    }
}

void board_tx_done(CAN_NODE& node, std::unique_lock<OsifSpinLock> spinHeld, TxCompletion completion)
{
    const uint64_t now = uint64_t(osif_perf_counter());
    // There is no controller: the whole batch is on the bus as soon as it
    // is taken (nobody sees it in transmission, the spin lock is held),
    // except for events, which no bus carries.
    for (FrameRecord* record = node.pendingTx.front(); record; record = RecordList::next(record)) {
        record->msg.timestamp = now;
        if (isEventId(record->id())) {
            record->status = STATUS_INVALID_PARAMETER;
        } else {
            record->status = STATUS_SUCCESS;
            bus_statistics_count(node.net->statistics, record->msg);
        }
    }
    const bool wakeBackend = !node.pendingTx.empty() && node.completed.empty();
    if (!node.pendingTx.empty())
        node.pendingChanged = node.inTransmissionChanged = true;
    node.completed.spliceBack(node.pendingTx);
    spinHeld.unlock();
    if (wakeBackend && completion == TxCompletion::Backend)
        osif_thread_wake(node.backend);
}

NTSTATUS board_ioctl(NetDescriptor& net, uint32_t subCode, const void*, size_t, void* output, size_t outputLength,
                     size_t& written)
{
    written = 0;
    switch (subCode) {
    case NODE_TIMESTAMP:
        return answer(osif_perf_counter(), output, outputLength, written);
    case NODE_TIMESTAMP_FREQ:
        return answer(osif_perf_frequency(), output, outputLength, written);
    case NODE_SET_BAUDRATE:
    case NODE_SET_BAUDRATE_X:
        return STATUS_SUCCESS;
    case NODE_GET_BUSLOAD_INTERVAL:
    case NODE_SET_BUSLOAD_INTERVAL:
        return STATUS_NOT_SUPPORTED;
    case NODE_BUS_STATISTIC:
        // The snapshot's time; the core adds the counters.
        if (outputLength >= sizeof(int64_t)) {
            const int64_t now = osif_perf_counter();
            std::memcpy(output, &now, sizeof now);
        }
        return STATUS_NOT_IMPLEMENTED;
    case NODE_CTRL_STATUS: {
        const CAN_CTRL_STATE state{0, 0, VYLAN_CTRL_STATE_OK, net.controllerType};
        return answer(state, output, outputLength, written);
    }
    case 25:
        return STATUS_NOT_SUPPORTED;
    case 26:
        return answer(uint32_t(0), output, outputLength, written);
    case 32:
        return answer(kBoardCode32Answer, output, outputLength, written);
    case 33:
        return STATUS_SUCCESS;
    default:
        return STATUS_NOT_IMPLEMENTED;
    }
}

}  // namespace phantbus
