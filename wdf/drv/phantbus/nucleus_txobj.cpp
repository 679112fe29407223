// Transmit objects of a handle: creation, new data, the automatic answer to
// remote frames, destruction, and the requests that drive them.

#include "nucleus_internal.h"

#include "phantbus/board.h"
#include "phantbus/file_context.h"

namespace phantbus {
namespace {

// New data leaves the schedule's counter bytes alone.
void takeData(FrameRecord& object, const CMSG_X& frame)
{
    // The loop runs over the whole data array, not just frame.len bytes. With counterFirst 2 and
    // counterLimit 4, bytes 2 and 3 keep their values and the rest come from the frame. A
    // counterFirst at or above counterLimit protects nothing, so the frame's data is then taken
    // whole.
    for (size_t i = 0; i < sizeof frame.data; ++i) {
        if (i < object.counterFirst || i >= object.counterLimit)
            object.msg.data[i] = frame.data[i];
    }
    object.msg.len = frame.len;
}

// Frames made from the object no longer point at it.
void forgetSource(CAN_NODE& node, const FrameRecord& object)
{
    // nuc_tx_obj_frame_release follows source to lower the object's inFlight. A pointer left
    // behind would make it write to a record that has gone back to the pool.
    std::lock_guard spin(node.net->spinLock);
    for (RecordList* list : {&node.pendingTx, &node.completed, &node.delivering}) {
        for (FrameRecord* frame = list->front(); frame; frame = RecordList::next(frame)) {
            if (frame->source == &object)
                frame->source = nullptr;
        }
    }
}

// The record leaves the timed list, the node's table and the handle's list before its memory
// returns to the pool. The table removal needs the identifier from the record itself, so giving
// the record back has to stay last.
void destroy(FrameRecord& object)
{
    ocb& owner = *object.owner;
    CAN_NODE& node = *owner.node;
    nuc_timed_remove_if(node, [&object](const FrameRecord& record) { return &record == &object; });
    node.txObjects.remove(object.id());
    owner.objects.remove(&object);
    forgetSource(node, object);
    object.objectFlags = 0;
    owner.objectPool.give(&object);
}

// Checks come before the pool is touched, so a bad length or a duplicate identifier costs no
// record. From the take on, each failure undoes the steps before it, and the handle's list gets
// the object only when the table and the identifier range have both accepted it.
NTSTATUS create(FILE_CONTEXT* file, ocb& handle, const FrameRecord& frame)
{
    uint8_t len = frame.msg.len;
    if (len & LEN_ERROR)
        return STATUS_INVALID_PARAMETER;
    CAN_NODE& node = *handle.node;
    // CAN FD has no remote frames, which leaves the RTR bit of an FD length free for another
    // meaning. A handle opened without FD mode has its FD flag dropped silently instead of being
    // refused.
    if (len & LEN_FD) {
        if (!(handle.mode & VYLAN_MODE_FD))
            len &= ~LEN_FD;
        else if (node.bitrate.setting.data == VYLAN_NO_BAUDRATE)
            len |= LEN_RTR;  // no bit-rate switch
    }
    const uint32_t id = frame.id();
    // The table belongs to the node, so an identifier taken by another handle on the same node is
    // refused too.
    if (node.txObjects.find(id))
        return VYLAN_ID_ALREADY_ENABLED;
    FrameRecord* object = handle.objectPool.take();
    if (!object)
        return STATUS_INSUFFICIENT_RESOURCES;
    copyFrame(*object, frame);
    object->msg.len = len;
    object->objectFlags = OBJ_FLAG_OBJECT;
    object->owner = &handle;

    NTSTATUS status = node.txObjects.add(id, object);
    if (status == STATUS_SUCCESS) {
        uint32_t count = 1;
        status = nuc_id_range(file, FILTER_TX_OBJECT, id, count);
        // The table entry has to go before the record is given back below, or a later find would
        // return a pooled record.
        if (status != STATUS_SUCCESS)
            node.txObjects.remove(id);
    }
    if (status != STATUS_SUCCESS) {
        handle.objectPool.give(object);
        return status;
    }
    handle.objects.pushBack(object);
    return STATUS_SUCCESS;
}

NTSTATUS destroyOwn(FILE_CONTEXT* file, ocb& handle, FrameRecord& object)
{
    // The lookup goes through the node's table and can find an object of another handle, which
    // this handle may not destroy.
    if (object.owner != &handle)
        return STATUS_INVALID_PARAMETER;
    uint32_t count = 1;
    // The identifier range is released first; if that fails, the object stays in place and usable.
    const NTSTATUS status = nuc_id_range(file, FILTER_DISABLE | FILTER_TX_OBJECT, object.id(), count);
    if (status == STATUS_SUCCESS)
        destroy(object);
    return status;
}

// Modes that act on an existing object, named by the identifier of a frame.
NTSTATUS onObject(FILE_CONTEXT* file, ocb& handle, uint32_t mode, const FrameRecord& frame)
{
    FrameRecord* object = handle.node->txObjects.find(frame.id());
    if (!object)
        return VYLAN_ID_NOT_ENABLED;
    switch (mode) {
    case TX_OBJ_AUTOANSWER_ON:
        // A classic remote frame carries no data, so such an object has nothing to answer with.
        if (isClassicRemote(object->msg.len))
            return STATUS_INVALID_PARAMETER;
        object->objectFlags |= OBJ_FLAG_AUTO_ANSWER;
        return STATUS_SUCCESS;
    case TX_OBJ_AUTOANSWER_OFF:
        object->objectFlags &= ~OBJ_FLAG_AUTO_ANSWER;
        return STATUS_SUCCESS;
    case TX_OBJ_UPDATE:
        // takeData replaces the length together with its flag bits. Without this check an update
        // could turn a data object with automatic answer into a remote one, which
        // TX_OBJ_AUTOANSWER_ON refuses.
        if (isClassicRemote(frame.msg.len) != isClassicRemote(object->msg.len))
            return STATUS_INVALID_PARAMETER;
        takeData(*object, frame.msg);
        return STATUS_SUCCESS;
    default:
        // nuc_tx_obj lets only known modes through, so what arrives here is TX_OBJ_DESTROY.
        return destroyOwn(file, handle, *object);
    }
}

NTSTATUS oneRecord(FILE_CONTEXT* file, ocb& handle, uint32_t mode)
{
    if (mode == TX_OBJ_SCHEDULE) {
        TxScheduleRecord record{};
        handle.ops->ocb_op_sched_fetch(file, record);
        return nuc_tx_obj_schedule(handle, record);
    }
    FrameRecord frame{};
    handle.ops->ocb_op_obj_fetch(file, frame);
    return mode == TX_OBJ_CREATE ? create(file, handle, frame) : onObject(file, handle, mode, frame);
}

}  // namespace

NTSTATUS nuc_tx_obj(FILE_CONTEXT* file, uint32_t mode, uint32_t& count)
{
    // On return count holds the records that were carried out. If the third of five fails, the
    // caller gets 2 along with the error, and the first two stay in effect. Early errors and the
    // two scheduler modes leave it at 0.
    const uint32_t requested = count;
    count = 0;
    ocb* handle = file->handle;
    if (!handle)
        return STATUS_INVALID_HANDLE;
    if (handle->closing)
        return STATUS_CANCELLED;
    switch (mode) {
    case TX_OBJ_SCHEDULE_START:
        return nuc_scheduler_start(*handle);
    case TX_OBJ_SCHEDULE_STOP:
        if (handle->node->schedulerOwner != handle)
            return STATUS_INVALID_PARAMETER;
        nuc_scheduler_stop(*handle->node);
        return STATUS_SUCCESS;
    case TX_OBJ_CREATE:
    case TX_OBJ_AUTOANSWER_ON:
    case TX_OBJ_AUTOANSWER_OFF:
    case TX_OBJ_UPDATE:
    case TX_OBJ_DESTROY:
    case TX_OBJ_SCHEDULE:
        break;
    default:
        return STATUS_INVALID_PARAMETER;
    }
    for (; count < requested; ++count) {
        if (const NTSTATUS status = oneRecord(file, *handle, mode); status != STATUS_SUCCESS)
            return status;
    }
    return STATUS_SUCCESS;
}

void nuc_tx_obj_update_from(ocb& handle, const FrameRecord& frame)
{
    // An unknown identifier or an object of another handle is passed over without an error.
    FrameRecord* object = handle.node->txObjects.find(frame.id());
    if (object && object->owner == &handle)
        takeData(*object, frame.msg);
}

FrameRecord* nuc_tx_obj_frame(FrameRecord& object, bool scheduled)
{
    ocb& owner = *object.owner;
    // The frame is a copy, so new data for the object does not alter a frame already queued. It
    // comes from the owner's pool and counts in two places, on the object and on the handle;
    // nuc_tx_obj_frame_release reverses both.
    FrameRecord* frame = owner.objectPool.take();
    if (!frame)
        return nullptr;
    copyFrame(*frame, object);
    frame->owner = &owner;
    frame->transmit = true;
    frame->scheduled = scheduled;
    frame->source = &object;
    ++object.inFlight;
    ++owner.objectFramesInFlight;
    return frame;
}

void nuc_tx_obj_answer(CAN_NODE& node, FrameRecord& object)
{
    FrameRecord* frame = nuc_tx_obj_frame(object, false);
    if (!frame)
        return;  // no memory for the answer: the question stays unanswered
    // A unique_lock is needed because the held lock is handed on to board_tx_done. That call is
    // made only when nothing is in transmission; otherwise the frame just waits in pendingTx.
    std::unique_lock spin(node.net->spinLock);
    node.pendingTx.pushBack(frame);
    if (node.inTransmission.empty())
        board_tx_done(node, std::move(spin));
}

void nuc_tx_obj_frame_release(ocb& handle, FrameRecord& frame)
{
    --handle.objectFramesInFlight;
    // destroy clears source, so a frame that outlives its object lowers only the handle's count.
    if (frame.source)
        --frame.source->inFlight;
    handle.objectPool.give(&frame);
}

void nuc_tx_obj_close(ocb& handle)
{
    if (handle.node->schedulerOwner == &handle)
        nuc_scheduler_stop(*handle.node);
    // destroy takes the object off this list, which is what moves front() on and ends the loop.
    while (FrameRecord* object = handle.objects.front())
        destroy(*object);
}

}  // namespace phantbus
