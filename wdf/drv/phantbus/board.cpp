#include "phantbus/board.h"

namespace phantbus {

void board_tx_done(CAN_NODE& node)
{
    bool wakeBackend = false;
    while (FrameRecord* record = node.pendingTx.popFront()) {
        node.pendingChanged = true;
        node.inTransmission.pushBack(record);
        record->msg.timestamp = uint64_t(osif_perf_counter());
        // There is no controller: a frame is on the bus as soon as it is
        // taken, except for events, which no bus carries.
        record->status = isEventId(record->id()) ? STATUS_INVALID_PARAMETER : STATUS_SUCCESS;
        node.inTransmission.remove(record);
        node.inTransmissionChanged = true;
        wakeBackend |= node.completed.empty();
        node.completed.pushBack(record);
    }
    osif_spin_unlock(node.net->spinLock);
    if (wakeBackend)
        osif_thread_wake(node.backend);
}

}  // namespace phantbus
