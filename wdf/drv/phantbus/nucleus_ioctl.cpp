// Node sub-codes: the requests that concern a whole net. The virtual board
// answers first where it may; the core answers what the board leaves to it.

#include "nucleus_internal.h"

#include "phantbus/board.h"
#include "phantbus/file_context.h"

#include <algorithm>
#include <cstring>

namespace phantbus {
namespace {

#if defined(__clang__)
constexpr const char* kBuildTool = "clang " __clang_version__;
#else
constexpr const char* kBuildTool = "gcc " __VERSION__;
#endif
constexpr size_t kBuildTextSize = 63;

// The caller's buffers with their length checks. Data is copied with memcpy, so the buffers need
// no alignment, and bytes beyond the size of the value are ignored. written refers to the caller's
// counter and is set by answer only on success.
struct Buffers {
    const void* input;
    size_t inputLength;
    void* output;
    size_t outputLength;
    size_t& written;

    template <typename T>
    bool read(T& value) const
    {
        if (inputLength < sizeof value)
            return false;
        std::memcpy(&value, input, sizeof value);
        return true;
    }

    template <typename T>
    NTSTATUS answer(const T& value) const
    {
        if (outputLength < sizeof value)
            return STATUS_BUFFER_TOO_SMALL;
        std::memcpy(output, &value, sizeof value);
        written = sizeof value;
        return STATUS_SUCCESS;
    }
};

// The sub-codes that the core answers when the board declines them.
bool coreServes(uint32_t subCode)
{
    switch (subCode) {
    case NODE_GET_BAUDRATE:
    case NODE_GET_BUSLOAD_INTERVAL:
    case NODE_SET_BUSLOAD_INTERVAL:
    case NODE_BUS_STATISTIC:
    case NODE_CLEAR_BUS_STATISTIC:
    case NODE_BITRATE_DETAILS:
    case NODE_GET_BAUDRATE_X:
    case NODE_INFO:
        return true;
    default:
        return false;
    }
}

NTSTATUS busStatistic(CAN_NODE& node, const Buffers& buffers)
{
    CAN_BUS_STATISTIC snapshot;
    // Checked before the read below, since the time stamp is taken from the output buffer itself.
    if (buffers.outputLength < sizeof snapshot)
        return STATUS_BUFFER_TOO_SMALL;
    int64_t taken;  // the board put the time of the snapshot there
    std::memcpy(&taken, buffers.output, sizeof taken);
    {
        // Time stamp and counters are set and copied under one hold of the lock, so the snapshot
        // is consistent. The copy to the caller's buffer happens after it is released.
        std::lock_guard spin(node.net->spinLock);
        node.net->statistics.counters.timestamp = uint64_t(taken);
        snapshot = node.net->statistics.counters;
    }
    return buffers.answer(snapshot);
}

NTSTATUS information(CAN_NODE& node, const Buffers& buffers)
{
    CAN_IF_INFO info{};
    if (buffers.outputLength < sizeof info)
        return STATUS_BUFFER_TOO_SMALL;
    // What the caller wrote there stays.
    if (buffers.inputLength >= sizeof info) {
        // Copied before the answer is written, so this also works when input and output are the
        // same buffer. With a shorter input both fields stay zero.
        const auto* in = static_cast<const uint8_t*>(buffers.input);
        std::memcpy(&info.dll, in + offsetof(CAN_IF_INFO, dll), sizeof info.dll);
        std::memcpy(info.dll_build, in + offsetof(CAN_IF_INFO, dll_build), sizeof info.dll_build);
    }
    const NetDescriptor& net = *node.net;
    info.features = net.features;
    info.timestamp_freq = uint64_t(node.timestampFrequency);
    info.ctrl_clock = net.controllerClock;
    info.ctrl_type = net.controllerType;
    info.transceiver = net.nodeInfo;
    osif_snprintf(info.drv_build, kBuildTextSize, "%s %s %s %d-bit", __DATE__, __TIME__, kBuildTool,
                  int(sizeof(void*) * 8));
    // The field has 16 bits, so the count is capped: 70,000 handles are reported as 65,535, where
    // a plain cast would give 4,464.
    info.open_handles = uint16_t(std::min<uint32_t>(node.handleCount, 0xFFFF));
    return buffers.answer(info);
}

NTSTATUS coreAnswer(CAN_NODE& node, uint32_t subCode, const Buffers& buffers)
{
    switch (subCode) {
    case NODE_GET_BAUDRATE:
        return buffers.answer(node.bitrate.word);
    case NODE_GET_BUSLOAD_INTERVAL:
        return buffers.answer(node.busloadInterval);
    case NODE_SET_BUSLOAD_INTERVAL: {
        uint32_t milliseconds;
        if (!buffers.read(milliseconds))
            return STATUS_BUFFER_TOO_SMALL;
        // The interval is stored even while the event is disabled and applies once it is enabled;
        // 0 keeps the timer stopped.
        nuc_busload_set_interval(node, milliseconds);
        return STATUS_SUCCESS;
    }
    case NODE_BUS_STATISTIC:
        return busStatistic(node, buffers);
    case NODE_CLEAR_BUS_STATISTIC: {
        std::lock_guard spin(node.net->spinLock);
        node.net->statistics = BusStatistics{};
        return STATUS_SUCCESS;
    }
    case NODE_BITRATE_DETAILS: {
        // A copy, so that the pending word never enters the stored details. With no change
        // running, BITRATE_CHANGE_IDLE appears to the caller as -1.
        BitrateDetails details = node.bitrate.details;
        details.change_pending = int32_t(node.bitrate.change);
        return buffers.answer(details);
    }
    case NODE_GET_BAUDRATE_X:
        return buffers.answer(node.bitrate.extended);
    default:
        return information(node, buffers);
    }
}

}  // namespace

// Bit-rate settings and the transmit count are handled by the core at once, everything else is
// offered to the board first. The net's mutex must be held, as the handle and the bit-rate state
// are used without further locking.
NTSTATUS nuc_ioctl(FILE_CONTEXT* file, NodeRequestWait*, uint32_t subCode, const void* input, size_t inputLength,
                   void* output, size_t outputLength, size_t& written)
{
    // Cleared before the first return, so that a failed request reports no output unless the board
    // sets a length.
    written = 0;
    ocb* handle = file->handle;
    if (!handle)
        return STATUS_INVALID_HANDLE;
    if (handle->closing)
        return STATUS_CANCELLED;
    CAN_NODE& node = *handle->node;
    const Buffers buffers{input, inputLength, output, outputLength, written};

    switch (subCode) {
    // Not passed on as it came: nuc_baudrate_set checks the word, gives the board the register
    // word made from it and keeps the net's state in step.
    case NODE_SET_BAUDRATE: {
        uint32_t word;
        return buffers.read(word) ? nuc_baudrate_set(node, word) : STATUS_BUFFER_TOO_SMALL;
    }
    case NODE_SET_BAUDRATE_X: {
        BitrateSettingRecord record;
        return buffers.read(record) ? nuc_baudrate_set_x(node, record) : STATUS_BUFFER_TOO_SMALL;
    }
    case NODE_TX_COUNT:
        return buffers.answer(handle->outstanding - handle->doneCount);
    default:
        break;
    }

    const NTSTATUS status = board_ioctl(*node.net, subCode, input, inputLength, output, outputLength, written);
    if (status == STATUS_DEVICE_BUSY) {
        // Keeps a closing handle allocated until nuc_ioctl_done takes the count back; each
        // STATUS_DEVICE_BUSY needs exactly one such call.
        ++handle->pendedRequests;
        return status;
    }
    // Only these two answers hand the request to the core. Any other error of the board, and a
    // sub-code the core does not serve, goes back unchanged.
    if ((status == STATUS_NOT_IMPLEMENTED || status == STATUS_NOT_SUPPORTED) && coreServes(subCode))
        return coreAnswer(node, subCode, buffers);
    return status;
}

// The handle may be freed by the last call, so the waiting request is answered first, while
// handle.ops is still valid, and the caller must not use the handle afterwards.
void nuc_ioctl_done(ocb& handle, NTSTATUS result, NodeRequestWait* waiting)
{
    --handle.pendedRequests;
    handle.ops->ocb_op_ioctl_done(result, waiting);
    nuc_ocb_detach_when_idle(handle);
}

}  // namespace phantbus
