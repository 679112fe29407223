// The transmit side of the core: queueing, completion, aborts and the
// transmit timeout.

#include "nucleus_internal.h"

#include "phantbus/board.h"
#include "phantbus/file_context.h"

namespace phantbus {
namespace {

constexpr uint32_t kFirstTransmittableEvent = 0x40000080;

// The result a frame starts with before it may be queued.
NTSTATUS checkFrame(const CAN_NODE& node, const ocb& handle, FrameRecord& record, NTSTATUS base)
{
    uint8_t& len = record.msg.len;
    NTSTATUS result = base;
    if (len & LEN_FD) {
        if (!(handle.mode & VYLAN_MODE_FD))
            len &= ~LEN_FD;  // sent as a classic frame
        else if (node.bitrate.setting.data == VYLAN_NO_BAUDRATE)
            result = VYLAN_ERROR_NO_BAUDRATE;
    }
    const uint32_t id = record.id();
    if (id > ID_11BIT_LAST && !isExtendedId(id)) {
        // These events pass even without a bit rate; the board refuses them.
        result = (id >= kFirstTransmittableEvent && id <= ID_EVENT_LAST) ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
    }
    return result;
}

NTSTATUS baseResult(const BitrateState& bitrate)
{
    if (bitrate.word == VYLAN_NO_BAUDRATE)
        return VYLAN_ERROR_NO_BAUDRATE;
    // A CAN FD setting carries listen-only in its nominal word only.
    if ((bitrate.word | bitrate.setting.nominal) & VYLAN_BAUD_LISTEN_ONLY)
        return VYLAN_ERROR_LOM;
    return STATUS_SUCCESS;
}

void stopTxTimer(ocb& handle)
{
    if (handle.armedTxTimeout) {
        osif_timer_set(handle.txTimer, 0);
        handle.armedTxTimeout = 0;
    }
}

void endBatch(ocb& handle, NTSTATUS status)
{
    stopTxTimer(handle);
    handle.ops->ocb_op_tx_complete(handle.file, status, handle.doneOkCount);
    handle.outstanding = handle.doneCount = handle.doneOkCount = 0;
}

// Error records carry the status where a frame has its identifier.
void storeErrorRecord(ocb& handle, const FrameRecord& frame, NTSTATUS status)
{
    FrameRecord error{};
    copyFrame(error, frame);
    error.msg.id = int32_t(status);
    nuc_rx_put(handle, error, frame.msg.len | LEN_INTERACTION | LEN_ERROR);
}

// Frames of the handle's transmit batch; frames of its objects are no part of it.
bool hasBatchFrameOf(const RecordList& list, const ocb& handle)
{
    for (const FrameRecord* record = list.front(); record; record = RecordList::next(record)) {
        if (record->owner == &handle && !isObjectFrame(*record))
            return true;
    }
    return false;
}

void removeTimedFrames(ocb& handle)
{
    CAN_NODE& node = *handle.node;
    std::lock_guard spin(node.net->spinLock);
    for (FrameRecord* record = node.timed.front(); record;) {
        FrameRecord* next = RecordList::next(record);
        if (record->owner == &handle && !isObjectFrame(*record)) {
            node.timed.remove(record);
            --handle.timedCount;
            --handle.outstanding;
            handle.freeTx.pushBack(record);
        }
        record = next;
    }
}

void removePendingFrames(ocb& handle, NTSTATUS status)
{
    CAN_NODE& node = *handle.node;
    OsifSpinLock& spinLock = node.net->spinLock;
    bool restart = true;
    while (restart) {
        restart = false;
        osif_spin_lock(spinLock);
        node.pendingChanged = false;
        for (FrameRecord* record = node.pendingTx.front(); record && !restart;) {
            FrameRecord* next = RecordList::next(record);
            if (record->owner == &handle && isObjectFrame(*record)) {
                node.pendingTx.remove(record);
                nuc_tx_obj_frame_release(handle, *record);
            } else if (record->owner == &handle) {
                node.pendingTx.remove(record);
                --handle.outstanding;
                if (handle.mode & VYLAN_MODE_LOCAL_ECHO) {
                    // Storing may complete a request: not under the spin lock.
                    osif_spin_unlock(spinLock);
                    record->msg.msg_lost = 0;
                    record->msg.timestamp = uint64_t(osif_perf_counter());
                    storeErrorRecord(handle, *record, status);
                    osif_spin_lock(spinLock);
                    restart = node.pendingChanged;
                }
                handle.freeTx.pushBack(record);
            }
            record = next;
        }
        osif_spin_unlock(spinLock);
    }
}

// Whether a blocking write may send, deliver and complete each frame as it
// fetches it: nothing of the handle is on its way, none of its frames waits
// for a time stamp, no frame of the net waits for the board or for
// delivery, and no transmit object on the net could answer a remote frame
// of the batch (its answer must follow the whole batch on the bus, in the
// statistics too).
bool goesStraight(const CAN_NODE& node, const ocb& handle)
{
    if (handle.outstanding || handle.freeTx.empty() || (handle.mode & VYLAN_MODE_TIMESTAMPED_TX) ||
        !node.txObjects.empty() || !node.delivering.empty())
        return false;
    std::lock_guard spin(node.net->spinLock);
    return node.pendingTx.empty() && node.inTransmission.empty() && node.completed.empty();
}

// The write of goesStraight: the frames go out one by one through one
// record, with one time stamp and one count of the statistics for the
// batch, as if the whole batch had been queued, sent and completed.
uint32_t sendStraight(FILE_CONTEXT* file, ocb& handle, uint32_t requested, NTSTATUS base, NTSTATUS& stop)
{
    CAN_NODE& node = *handle.node;
    // Every transmit record is free; a batch takes no more frames than they hold.
    const size_t room = handle.freeTx.size();
    FrameRecord& record = *handle.freeTx.back();
    const uint64_t now = uint64_t(osif_perf_counter());
    BusStatisticsBatch statistics(node.net->statistics);
    NTSTATUS last = STATUS_SUCCESS;
    uint32_t sent = 0;
    stop = STATUS_SUCCESS;
    for (; sent < requested; ++sent) {
        if (sent == room) {
            stop = VYLAN_CONTR_BUSY;
            break;
        }
        handle.ops->ocb_op_tx_fetch(file, record);
        stop = (record.msg.len & LEN_ERROR) ? STATUS_INVALID_PARAMETER : checkFrame(node, handle, record, base);
        if (stop != STATUS_SUCCESS)
            break;
        record.msg.timestamp = now;
        // No bus carries an event.
        last = isEventId(record.id()) ? STATUS_INVALID_PARAMETER : STATUS_SUCCESS;
        if (last == STATUS_SUCCESS)
            statistics.count(record.msg);
        record.msg.len &= ~LEN_INTERACTION;
        record.msg.msg_lost = 0;
        ++handle.doneCount;
        if (last == STATUS_SUCCESS) {
            nuc_rx_dispatch(node, record, &handle);
            if (handle.mode & VYLAN_MODE_LOCAL_ECHO)
                nuc_rx_put(handle, record, record.msg.len | LEN_INTERACTION);
            ++handle.doneOkCount;
        } else if (handle.mode & VYLAN_MODE_LOCAL_ECHO) {
            storeErrorRecord(handle, record, last);
        }
    }
    if (sent == 0)
        return 0;
    {
        std::lock_guard spin(node.net->spinLock);
        statistics.addTo(node.net->statistics);
    }
    handle.outstanding = sent;
    endBatch(handle, last);
    return sent;
}

}  // namespace

NTSTATUS nuc_tx_put(FILE_CONTEXT* file, uint32_t txTimeout, uint32_t& count)
{
    const uint32_t requested = count;
    count = 0;
    ocb* handle = file->handle;
    if (!handle)
        return STATUS_INVALID_HANDLE;
    CAN_NODE& node = *handle->node;
    const bool blocking = (file->txState & STATE_MASK) == TX_STATE_WRITE;
    // What the net sent before goes first. Not while frames of an earlier
    // send of the handle are on their way: their completion would end this
    // write before it began.
    const bool straight = blocking && !handle->outstanding;
    if (straight)
        nuc_deliver_completed(node);
    const NTSTATUS base = baseResult(node.bitrate);
    if (straight && goesStraight(node, *handle)) {
        NTSTATUS stop;
        count = sendStraight(file, *handle, requested, base, stop);
        return stop;
    }

    NTSTATUS stop = STATUS_SUCCESS;
    RecordList untimed;  // go on the pending list together, under one lock
    bool timedHead = false;
    uint32_t accepted = 0;
    while (accepted < requested) {
        // The record freed last is still in the cache.
        FrameRecord* record = handle->freeTx.popBack();
        if (!record) {
            stop = VYLAN_CONTR_BUSY;
            break;
        }
        handle->ops->ocb_op_tx_fetch(file, *record);
        stop = (record->msg.len & LEN_ERROR) ? STATUS_INVALID_PARAMETER : checkFrame(node, *handle, *record, base);
        if (stop != STATUS_SUCCESS) {
            handle->freeTx.pushBack(record);
            break;
        }
        record->status = STATUS_SUCCESS;
        if (!handle->objects.empty() && !isClassicRemote(record->msg.len))
            nuc_tx_obj_update_from(*handle, *record);
        if ((handle->mode & VYLAN_MODE_TIMESTAMPED_TX) && record->msg.timestamp != 0) {
            timedHead |= nuc_timed_insert(node, *record);
            ++handle->timedCount;
        } else {
            untimed.pushBack(record);
        }
        ++accepted;
    }

    count = accepted;
    if (accepted == 0)
        return stop;
    handle->outstanding += accepted;
    // The virtual board has no controller to wait for. A blocking write
    // waits for its frames anyway: they are sent, delivered to the readers
    // and completed right here, under the mutex this thread holds, with no
    // hand-off to the backend thread. A send returns at once and leaves its
    // frames to the backend.
    if (!untimed.empty()) {
        std::unique_lock spin(node.net->spinLock);
        node.pendingTx.spliceBack(untimed);
        if (node.inTransmission.empty()) {
            board_tx_done(node, std::move(spin), blocking ? TxCompletion::Caller : TxCompletion::Backend);
            if (blocking)
                nuc_deliver_completed(node);
        }
    }
    // Only frames still on their way (timed ones) need the time-out.
    if (txTimeout && handle->outstanding) {
        handle->armedTxTimeout = txTimeout;
        handle->txDeadline = osif_perf_counter() + nuc_ticks(node, txTimeout);
        osif_timer_set(handle->txTimer, txTimeout);
    }
    if (timedHead)
        nuc_timed_rearm(node);
    return stop;
}

void nuc_tx_done(CAN_NODE& node, FrameRecord& record)
{
    ocb& handle = *record.owner;
    const NTSTATUS status = record.status;
    record.msg.len &= ~LEN_INTERACTION;
    record.msg.msg_lost = 0;

    if (isObjectFrame(record)) {
        if (status == STATUS_SUCCESS) {
            nuc_rx_dispatch(node, record, &handle);
            if (handle.mode & VYLAN_MODE_LOCAL_ECHO)
                nuc_rx_put(handle, record, record.msg.len);
        }
        nuc_tx_obj_frame_release(handle, record);
        nuc_ocb_detach_when_idle(handle);
        return;
    }

    bool batchEnded = false;
    ++handle.doneCount;
    if (status == STATUS_SUCCESS) {
        nuc_rx_dispatch(node, record, &handle);
        if (handle.mode & VYLAN_MODE_LOCAL_ECHO)
            nuc_rx_put(handle, record, record.msg.len | LEN_INTERACTION);
        ++handle.doneOkCount;
    } else if (handle.mode & VYLAN_MODE_LOCAL_ECHO) {
        storeErrorRecord(handle, record, status);
    } else if (handle.doneCount < handle.outstanding) {
        batchEnded = nuc_tx_abort_handle(handle, status);
    }
    if (!batchEnded && handle.doneCount == handle.outstanding)
        endBatch(handle, status);

    handle.freeTx.pushBack(&record);
    nuc_ocb_detach_when_idle(handle);
}

bool nuc_tx_abort_handle(ocb& handle, NTSTATUS status)
{
    if (handle.aborting)
        return false;
    handle.aborting = true;
    removeTimedFrames(handle);
    removePendingFrames(handle, status);

    CAN_NODE& node = *handle.node;
    bool onItsWay;
    {
        std::lock_guard spin(node.net->spinLock);
        onItsWay = hasBatchFrameOf(node.inTransmission, handle) || hasBatchFrameOf(node.completed, handle) ||
                   hasBatchFrameOf(node.delivering, handle);
    }
    const bool ended = !onItsWay && handle.doneCount == handle.outstanding;
    if (ended)
        endBatch(handle, status);
    // Otherwise the backend thread ends the batch with its last frame.
    handle.aborting = false;
    return ended;
}

NTSTATUS nuc_tx_abort(FILE_CONTEXT* file, NTSTATUS status)
{
    if (file->handle)
        nuc_tx_abort_handle(*file->handle, status);
    return STATUS_SUCCESS;
}

void nuc_tx_timer(void* argument)
{
    ocb& handle = *static_cast<ocb*>(argument);
    std::lock_guard guard(handle.node->net->mutex);
    // A late timer of an earlier batch leaves the current one alone.
    if (!handle.armedTxTimeout || osif_perf_counter() < handle.txDeadline)
        return;
    handle.armedTxTimeout = 0;
    if (handle.outstanding)
        nuc_tx_abort_handle(handle, VYLAN_TX_TIMEOUT);
}

}  // namespace phantbus
