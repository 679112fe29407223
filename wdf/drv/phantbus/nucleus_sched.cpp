// Schedules of transmit objects: start time, period and a counter in the
// data, run by one handle's scheduler per net through the timed list.

#include "nucleus_internal.h"

#include <cstring>

namespace phantbus {
namespace {

uint32_t counterMode(uint32_t flags)
{
    return (flags >> SCHED_COUNTER_MODE_SHIFT) & SCHED_FIELD_MASK;
}

uint32_t counterWidth(uint32_t flags)
{
    switch (counterMode(flags)) {
    case SCHED_COUNTER_UP8:
    case SCHED_COUNTER_DOWN8:
        return 1;
    case SCHED_COUNTER_UP16:
    case SCHED_COUNTER_DOWN16:
        return 2;
    case SCHED_COUNTER_UP32:
    case SCHED_COUNTER_DOWN32:
        return 4;
    default:
        return 0;
    }
}

// 16-bit and 32-bit counters start at a multiple of their width.
void setCounterBytes(FrameRecord& object, uint32_t flags)
{
    const uint32_t width = counterWidth(flags);
    const uint32_t position = (flags >> SCHED_COUNTER_POSITION_SHIFT) & SCHED_FIELD_MASK;
    const uint32_t first = width ? position & ~(width - 1) : 0;
    object.counterFirst = uint8_t(first);
    object.counterLimit = uint8_t(first + width);
}

uint64_t readCounter(const FrameRecord& object)
{
    uint64_t value = 0;
    std::memcpy(&value, object.msg.data + object.counterFirst, object.counterLimit - object.counterFirst);
    return value;
}

void writeCounter(FrameRecord& object, uint64_t value)
{
    std::memcpy(object.msg.data + object.counterFirst, &value, object.counterLimit - object.counterFirst);
}

// Steps the counter as many times at once: up modes add 1, down modes take
// 1 away, and a counter at its end value goes back to its start value. The
// counter always lies on its cycle from start to end, so the steps reduce
// to a position on that cycle.
void stepCounter(FrameRecord& object, uint64_t steps)
{
    const uint32_t width = object.counterLimit - object.counterFirst;
    if (width == 0)
        return;
    const uint64_t mask = (uint64_t(1) << (8 * width)) - 1;
    const bool up = counterMode(object.objectFlags) <= SCHED_COUNTER_UP32;
    const uint64_t start = object.counterStart & mask;
    const uint64_t end = object.counterEnd;
    // An end value wider than the counter is never met: it runs through its whole range.
    const uint64_t cycle = end > mask ? mask + 1 : ((up ? end - start : start - end) & mask) + 1;
    const uint64_t value = readCounter(object);
    const uint64_t position = ((up ? value - start : start - value) & mask) % cycle;
    const uint64_t next = (position + steps % cycle) % cycle;
    writeCounter(object, (up ? start + next : start - next) & mask);
}

uint64_t saturatingAdd(uint64_t a, uint64_t b)
{
    uint64_t sum;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

uint64_t saturatingMultiply(uint64_t a, uint64_t b)
{
    uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// Frames of the scheduler go ahead of every other pending frame, among
// themselves by identifier.
void queueScheduledFrame(CAN_NODE& node, FrameRecord& frame)
{
    std::lock_guard spin(node.net->spinLock);
    FrameRecord* position = node.pendingTx.front();
    while (position && position->scheduled && position->id() <= frame.id())
        position = RecordList::next(position);
    node.pendingTx.insertBefore(position, &frame);
}

}  // namespace

NTSTATUS nuc_tx_obj_schedule(ocb& handle, const TxScheduleRecord& record)
{
    CAN_NODE& node = *handle.node;
    FrameRecord* object = node.txObjects.find(record.id);
    if (!object)
        return VYLAN_ID_NOT_ENABLED;
    if (node.schedulerOwner) {
        // A running scheduler lets a schedule be suspended and resumed, nothing more.
        if (!(object->objectFlags & OBJ_FLAG_HAS_SCHEDULE))
            return VYLAN_CONTR_BUSY;
        object->objectFlags = (object->objectFlags & ~SCHED_FLAG_SUSPENDED) | (record.flags & SCHED_FLAG_SUSPENDED);
        return STATUS_SUCCESS;
    }
    if (isClassicRemote(object->msg.len) && counterMode(record.flags) != 0)
        return STATUS_INVALID_PARAMETER;
    if (record.period != 0 && record.period < (uint64_t(node.timestampFrequency) >> 15))
        return STATUS_INVALID_PARAMETER;

    object->objectFlags = (object->objectFlags & ~OBJ_FLAG_SCHEDULE_BITS) | (record.flags & OBJ_FLAG_SCHEDULE_BITS) |
                          OBJ_FLAG_HAS_SCHEDULE;
    object->msg.timestamp = record.start;
    object->period = record.period;
    object->counterStart = record.counterStart;
    object->counterEnd = record.counterEnd;
    setCounterBytes(*object, record.flags);
    writeCounter(*object, record.counterStart);
    return STATUS_SUCCESS;
}

NTSTATUS nuc_scheduler_start(ocb& handle)
{
    CAN_NODE& node = *handle.node;
    if (node.schedulerOwner)
        return VYLAN_CONTR_BUSY;
    node.schedulerOwner = &handle;
    const uint64_t now = uint64_t(osif_perf_counter());
    bool newHead = false;
    for (FrameRecord* object = handle.objects.front(); object; object = ObjectList::next(object)) {
        if (!(object->objectFlags & OBJ_FLAG_HAS_SCHEDULE))
            continue;
        object->objectFlags |= OBJ_FLAG_ACTIVE;
        if (!(object->objectFlags & SCHED_FLAG_ABSOLUTE))
            object->msg.timestamp = saturatingAdd(now, object->msg.timestamp);
        newHead |= nuc_timed_insert(node, *object);
    }
    if (newHead)
        nuc_timed_rearm(node);
    return STATUS_SUCCESS;
}

void nuc_scheduler_stop(CAN_NODE& node)
{
    ocb* owner = node.schedulerOwner;
    if (!owner)
        return;
    node.schedulerOwner = nullptr;
    // A new start needs new schedules.
    for (FrameRecord* object = owner->objects.front(); object; object = ObjectList::next(object))
        object->objectFlags &= ~(OBJ_FLAG_ACTIVE | OBJ_FLAG_HAS_SCHEDULE);
    nuc_timed_remove_if(node,
                        [owner](const FrameRecord& record) { return isObjectFrame(record) && record.owner == owner; });
}

void nuc_tx_obj_due(CAN_NODE& node, FrameRecord& object, uint64_t now)
{
    if (!(object.objectFlags & OBJ_FLAG_ACTIVE))
        return;  // stopped: it leaves the list
    bool sent = false;
    if (!(object.objectFlags & SCHED_FLAG_SUSPENDED) && object.inFlight < OBJ_MAX_IN_FLIGHT) {
        if (FrameRecord* frame = nuc_tx_obj_frame(object, true)) {
            queueScheduledFrame(node, *frame);
            sent = true;
        }
    }
    if (object.period == 0) {
        object.objectFlags &= ~OBJ_FLAG_ACTIVE;
        return;
    }
    // Nothing of this object completes before this processing ends, so once
    // a due time is skipped, every further one up to now is skipped too:
    // step past them all at once. A start far in the past costs no more
    // than one burst of frames.
    const uint64_t due = object.msg.timestamp;
    const uint64_t steps = sent || now < due ? 1 : (now - due) / object.period + 1;
    stepCounter(object, steps);
    object.msg.timestamp = saturatingAdd(due, saturatingMultiply(steps, object.period));
    nuc_timed_insert(node, object);
}

}  // namespace phantbus
