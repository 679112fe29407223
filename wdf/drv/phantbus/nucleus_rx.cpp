// The receive side of the core: delivery through the filter, the receive
// queues with their overflow rules, reads, receive objects and the receive
// timeout.

#include "nucleus_internal.h"

#include "phantbus/file_context.h"

#include <algorithm>

namespace phantbus {
namespace {

// Sums of lost counts are formed in unsigned, where two 8-bit counts plus 1 reach at most 511, and
// are cut here to fit a byte: 300 becomes 255 instead of wrapping to 44.
uint8_t saturated(unsigned value)
{
    return uint8_t(std::min(value, 255u));
}

// The lost counts that the newest record of a full queue carries when a new
// frame overwrites it. Event 0x40000000 keeps its counts in data bytes 3 and 5.
void carryLostCounts(const CMSG_X& old, CMSG_X& fresh)
{
    // The overwritten record is itself counted when it is a frame, hence the added 1: a frame with
    // msg_lost 4 gives its successor 5. An overwritten event adds only the counts it carried. With
    // any other event on either side no branch applies and the new record keeps its own counts.
    const uint32_t oldId = uint32_t(old.id);
    const uint32_t newId = uint32_t(fresh.id);
    const bool oldIsFrame = !isEventId(oldId);
    const bool newIsFrame = !isEventId(newId);
    const bool oldIsEvent0 = oldId == ID_EVENT_FIRST;
    const bool newIsEvent0 = newId == ID_EVENT_FIRST;
    if (newIsFrame && oldIsFrame) {
        fresh.msg_lost = saturated(old.msg_lost + 1u);
    } else if (newIsEvent0 && oldIsFrame) {
        fresh.data[5] = saturated(old.msg_lost + fresh.data[5] + 1u);
    } else if (newIsFrame && oldIsEvent0) {
        fresh.msg_lost = saturated(old.data[5] + old.data[3]);
    } else if (newIsEvent0 && oldIsEvent0) {
        fresh.data[5] = saturated(old.data[5] + fresh.data[5]);
        fresh.data[3] = saturated(old.data[3] + fresh.data[3]);
    }
}

// Error records carry a status instead of an identifier and are built only
// for the handle that sent the frame, so they bypass the acceptance pairs;
// indexing the pairs by their top bits would reach past the three kinds.
bool accepted(const ocb& handle, uint32_t id, uint8_t len)
{
    // The flag is looked up in the len argument because storeErrorRecord sets it only there, not
    // in the record.
    if (len & LEN_ERROR)
        return true;
    // The top three bits choose the pair: 0x123 gives kind 0, event 0x40000000 gives kind 2.
    const uint32_t kind = id >> 29;
    if (kind >= ACCEPT_KINDS)
        return false;
    const AcceptancePair& pair = handle.acceptance[kind];
    // The code is compared unmasked, so a pair whose code has a bit outside care accepts nothing.
    return (id & pair.care) == pair.code;
}

void stopRxTimer(ocb& handle)
{
    // Clearing armedRxTimeout also disarms a callback that has already fired and is waiting for
    // the net mutex: nuc_rx_timer returns when it finds 0.
    if (handle.armedRxTimeout) {
        osif_timer_set(handle.rxTimer, 0);
        handle.armedRxTimeout = 0;
    }
}

void updateRxObject(CAN_NODE& node, const FrameRecord& frame)
{
    FrameRecord* object = node.rxObjects.find(frame.id());
    if (!object)
        return;
    // In a receive object msg_lost counts the updates, modulo 256. It is read before the
    // assignment below replaces the whole message.
    const uint8_t copies = uint8_t(object->msg.msg_lost + 1);
    object->msg = frame.msg;
    // In a receive object this flag means that nothing has been received yet, so the first frame
    // has to clear it.
    object->msg.len &= ~LEN_INTERACTION;
    object->msg.msg_lost = copies;
}

NTSTATUS createRxObject(CAN_NODE& node, uint32_t id, FrameRecord*& created)
{
    FrameRecord* object = node.rxObjectPool.take();
    if (!object)
        return STATUS_INSUFFICIENT_RESOURCES;
    object->msg.id = int32_t(id);
    object->msg.len = LEN_INTERACTION;  // nothing received yet
    // The object enters the index, then the filter, and the list last. A failure undoes the
    // earlier steps before the object returns to the pool, so the list that nuc_rx_objects_clear
    // walks holds only fully registered objects.
    NTSTATUS status = node.rxObjects.add(id, object);
    if (status == STATUS_SUCCESS) {
        uint32_t count = 1;
        status = node.filter.applyRange(rxObjectKey(node), FILTER_RX_OBJECT, id, count);
        if (status != STATUS_SUCCESS)
            node.rxObjects.remove(id);
    }
    if (status != STATUS_SUCCESS) {
        node.rxObjectPool.give(object);
        return status;
    }
    node.rxObjectList.pushBack(object);
    created = object;
    return STATUS_SUCCESS;
}

// The handle's object of the identifier when it answers remote frames.
FrameRecord* answeringObject(const CAN_NODE& node, uint32_t id, const ocb& handle)
{
    FrameRecord* object = node.txObjects.find(id);
    return object && object->owner == &handle && (object->objectFlags & OBJ_FLAG_AUTO_ANSWER) ? object : nullptr;
}

void notifyQueued(ocb& handle)
{
    // The notification is optional: a handle type without this operation gets none.
    if (handle.ops->ocb_op_queued)
        handle.ops->ocb_op_queued(handle.file);
}

}  // namespace

void nuc_rx_dispatch(CAN_NODE& node, const FrameRecord& frame, const ocb* sender)
{
    const bool remote = isClassicRemote(frame.msg.len);
    // Each slot in the chain stands either for the node's receive objects or for one handle, and
    // its flags say which kinds of frame it wants. One frame can therefore update an object and
    // reach several handles in the same pass.
    for (const FILTER_OBJ* object = node.filter.chain(frame.id()); object; object = object->next) {
        for (uint32_t i = 0; i < object->used; ++i) {
            const FilterSlot slot = object->slot[i];
            if (isRxObjectKey(slot.key)) {
                if (!(slot.flags & FILTER_RX_OBJECT))
                    osif_debugger_print(
                        "orvek can: Internal Driver Error (FILTER_OBJ not set)! Please contact orvek!\n");
                else if (!remote)
                    updateRxObject(node, frame);
                continue;
            }
            ocb& handle = handleOfKey(slot.key);
            // A copy for each handle: the interaction mark set for one reader must not show up at
            // the next.
            uint8_t len = frame.msg.len;
            if (sender) {
                // The sender is passed over before the remote check too, so its own remote frame
                // never triggers its own object. Its local echo is put separately by the transmit
                // side.
                if (&handle == sender || (handle.mode & VYLAN_MODE_NO_INTERACTION))
                    continue;
                if (handle.mode & VYLAN_MODE_MARK_INTERACTION)
                    len |= LEN_INTERACTION;
            }
            if (remote) {
                FrameRecord* answer =
                    (slot.flags & FILTER_TX_OBJECT) ? answeringObject(node, frame.id(), handle) : nullptr;
                // The owner of an answer sees the question only with local echo.
                if ((slot.flags & FILTER_REMOTE) && (!answer || (handle.mode & VYLAN_MODE_LOCAL_ECHO)))
                    nuc_rx_put(handle, frame, len);
                // The answer does not depend on FILTER_REMOTE: an object replies even if its
                // handle does not ask to see remote frames.
                if (answer)
                    nuc_tx_obj_answer(node, *answer);
                continue;
            }
            if (slot.flags & FILTER_RX_OBJECT)
                osif_debugger_print(
                    "orvek can: Internal Driver Error (FILTER_OBJ set for ocb)! Please contact orvek!\n");
            if (slot.flags & ((frame.msg.len & LEN_FD) ? FILTER_FD : FILTER_CLASSIC))
                nuc_rx_put(handle, frame, len);
        }
    }
}

void nuc_rx_put(ocb& handle, const FrameRecord& frame, uint8_t len)
{
    if (!accepted(handle, frame.id(), len))
        return;

    // A read is left pending only while the queue is empty, so handing the frame straight to it
    // overtakes nothing. The read ends with this one frame even if it asked for more.
    if (handle.readPending) {
        handle.readPending = false;
        stopRxTimer(handle);
        CMSG_X copy = frame.msg;
        copy.len = len;
        handle.ops->ocb_op_rx_store(handle.file, copy);
        handle.ops->ocb_op_rx_complete(handle.file, STATUS_SUCCESS, 1);
        return;
    }

    FrameRing& queue = handle.rxQueue;
    if (!queue.full()) {
        queue.pushBack(frame.msg, len);
    } else {
        // A full queue keeps its oldest frames; its newest slot always holds the latest one.
        CMSG_X newest = frame.msg;
        newest.len = len;
        // The counts add up in the newest slot: after three frames have hit a full queue whose
        // last frame had msg_lost 0, that slot holds the third one with msg_lost 3.
        carryLostCounts(queue.back(), newest);
        queue.replaceBack(newest, len);
    }
    notifyQueued(handle);
}

NTSTATUS nuc_rx_get(FILE_CONTEXT* file, uint32_t rxTimeout, uint32_t& count)
{
    // The count goes in as the number wanted and comes out as the number delivered at once.
    // Success with 0 can mean that the read is now pending; its result then comes through
    // ocb_op_rx_complete from nuc_rx_put, nuc_rx_abort or nuc_rx_timer.
    const uint32_t requested = count;
    count = 0;
    ocb* handle = file->handle;
    if (!handle)
        return STATUS_INVALID_HANDLE;
    if (handle->readPending)
        return VYLAN_PENDING_READ;
    if (requested > 0 && handle->rxQueue.empty()) {
        handle->readPending = true;
        handle->armedRxTimeout = rxTimeout;
        // With a timeout of 0 no timer is set, and the read waits until a frame or an abort ends
        // it.
        if (rxTimeout) {
            handle->rxDeadline = osif_perf_counter() + nuc_ticks(*handle->node, rxTimeout);
            osif_timer_set(handle->rxTimer, rxTimeout);
        }
        return STATUS_SUCCESS;
    }
    FrameRing& queue = handle->rxQueue;
    uint32_t taken = 0;
    // Takes what is there without waiting for the rest: 10 requested with 3 queued completes with
    // 3. A request for 0 completes at once with 0.
    for (; taken < requested && !queue.empty(); ++taken) {
        handle->ops->ocb_op_rx_store(file, queue.front());
        queue.popFront();
    }
    handle->ops->ocb_op_rx_complete(file, STATUS_SUCCESS, taken);
    count = taken;
    return STATUS_SUCCESS;
}

NTSTATUS nuc_rx_get_obj(FILE_CONTEXT* file, uint32_t& count, uint32_t firstId)
{
    const uint32_t requested = count;
    count = 0;
    ocb* handle = file->handle;
    if (!handle)
        return STATUS_INVALID_HANDLE;
    CAN_NODE& node = *handle->node;
    uint32_t id = firstId;
    for (uint32_t done = 0; done < requested; ++done) {
        FrameRecord* object = node.rxObjects.find(id);
        // Asking for an unknown identifier creates its object, which is stored as still empty and
        // is filled by dispatch from then on.
        if (!object) {
            if (NTSTATUS status = createRxObject(node, id, object); status != STATUS_SUCCESS)
                return status;
        }
        uint32_t nextId = 0;
        // The store operation supplies the next identifier through the pointer. The last object
        // gets null, so for 3 objects only the first two calls ask for one.
        handle->ops->ocb_op_rx_store_obj(file, *object, done + 1 < requested ? &nextId : nullptr);
        // Updated in each round, so a failure further on still reports the objects already stored.
        count = done + 1;
        id = nextId;
    }
    return STATUS_SUCCESS;
}

void nuc_rx_abort(FILE_CONTEXT* file, NTSTATUS status)
{
    ocb* handle = file->handle;
    if (!handle || !handle->readPending)
        return;
    handle->readPending = false;
    stopRxTimer(*handle);
    handle->ops->ocb_op_rx_complete(file, status, 0);
}

void nuc_rx_flush(FILE_CONTEXT* file)
{
    // Drops queued frames only; a pending read stays pending.
    if (ocb* handle = file->handle)
        handle->rxQueue.clear();
}

uint32_t nuc_rx_queued(FILE_CONTEXT* file)
{
    return file->handle ? file->handle->rxQueue.size() : 0;
}

void nuc_rx_objects_clear(CAN_NODE& node)
{
    // The objects' memory stays valid until the pool is released after the loop, so the identifier
    // can still be read while the filter entry and the index entry are removed.
    while (FrameRecord* object = node.rxObjectList.popFront()) {
        uint32_t count = 1;
        node.filter.applyRange(rxObjectKey(node), FILTER_DISABLE | FILTER_RX_OBJECT, object->id(), count);
        node.rxObjects.remove(object->id());
    }
    node.rxObjectPool.release();
}

void nuc_rx_timer(void* argument)
{
    ocb& handle = *static_cast<ocb*>(argument);
    std::lock_guard guard(handle.node->net->mutex);
    // A late timer of an earlier read leaves the current one alone.
    if (!handle.readPending || !handle.armedRxTimeout || osif_perf_counter() < handle.rxDeadline)
        return;
    // The read is closed before the completion call, so code reached from there finds none
    // pending.
    handle.readPending = false;
    handle.armedRxTimeout = 0;
    handle.ops->ocb_op_rx_complete(handle.file, VYLAN_RX_TIMEOUT, 0);
}

}  // namespace phantbus
