// Timed transmission: frames of handles in timed mode and scheduled
// transmit objects wait in the net's timed list until they are due.

#include "nucleus_internal.h"

#include "phantbus/board.h"

#include <algorithm>

namespace phantbus {
namespace {

// Upper limit for one timer setting. A longer wait wakes early, finds nothing due, and
// nuc_timed_process sets the timer for the rest.
constexpr uint64_t kLongestTimerMs = 0x7FFFFFFF;

// Earlier time first, then lower identifier. Full equals go before neither, so they keep their
// order of insertion.
bool goesBefore(const FrameRecord& record, const FrameRecord& other)
{
    return record.msg.timestamp < other.msg.timestamp ||
           (record.msg.timestamp == other.msg.timestamp && record.id() < other.id());
}

// Delay in ticks as milliseconds, rounded up.
uint32_t delayMilliseconds(const CAN_NODE& node, uint64_t delay)
{
    const uint64_t frequency = uint64_t(node.timestampFrequency);
    const uint32_t shift = node.timerShift;
    // Delays whose product with 1000 would overflow get the longest wait.
    if (frequency == 0 || delay > (UINT64_MAX - frequency) / 1000)
        return kLongestTimerMs;
    // At 10 MHz with shift 0, 25000 ticks are 2.5 ms and give 3. Only a delay of 0 gives 0. The
    // shifted frequency is the divisor and must not be 0.
    const uint64_t milliseconds = ((delay * 1000 + frequency - 1) / (frequency >> shift)) >> shift;
    return uint32_t(std::min(milliseconds, kLongestTimerMs));
}

uint64_t delayOfHead(const CAN_NODE& node, uint64_t now)
{
    // The list must not be empty here. An overdue head gives 0, as the unsigned difference would
    // wrap.
    const uint64_t due = node.timed.front()->msg.timestamp;
    return due > now ? due - now : 0;
}

FrameRecord* takeDue(CAN_NODE& node, uint64_t now)
{
    // The lock covers one removal only, because handling the record takes it again.
    std::lock_guard spin(node.net->spinLock);
    FrameRecord* head = node.timed.front();
    return head && head->msg.timestamp <= now ? node.timed.popFront() : nullptr;
}

}  // namespace

bool nuc_timed_insert(CAN_NODE& node, FrameRecord& record)
{
    std::lock_guard spin(node.net->spinLock);
    // Frames mostly come in time order: try behind the tail first.
    FrameRecord* position = nullptr;
    if (!node.timed.empty() && goesBefore(record, *node.timed.back())) {
        position = node.timed.front();
        // Needs no end check: the record goes before the tail, so the loop stops there at the
        // latest.
        while (!goesBefore(record, *position))
            position = RecordList::next(position);
    }
    node.timed.insertBefore(position, &record);
    // True tells the caller that the timer is set for a later record and needs nuc_timed_rearm.
    return node.timed.front() == &record;
}

void nuc_timed_rearm(CAN_NODE& node)
{
    if (node.timed.empty())
        return;
    const uint64_t now = uint64_t(osif_perf_counter());
    const uint32_t milliseconds = delayMilliseconds(node, delayOfHead(node, now));
    if (milliseconds == 0)
        nuc_timed_process(node, now);
    else
        osif_timer_set(node.netTimer, milliseconds);
}

void nuc_timed_process(CAN_NODE& node, uint64_t now)
{
    while (FrameRecord* record = takeDue(node, now)) {
        // A scheduled object may be inserted again with a time still not after now, and this loop
        // then takes it once more.
        if (isObjectFrame(*record)) {
            nuc_tx_obj_due(node, *record, now);
        } else {
            --record->owner->timedCount;
            std::lock_guard spin(node.net->spinLock);
            node.pendingTx.pushBack(record);
        }
    }

    uint32_t nextDelay = 0;
    {
        std::unique_lock spin(node.net->spinLock);
        // At least 1, since 0 stands for an empty list below.
        if (!node.timed.empty())
            nextDelay = std::max(delayMilliseconds(node, delayOfHead(node, now)), 1u);
        // The lock moves into the call, so the timer is set only after this block.
        if (node.inTransmission.empty())
            board_tx_done(node, std::move(spin));
    }
    if (nextDelay)
        osif_timer_set(node.netTimer, nextDelay);
}

void nuc_node_timer(void* argument)
{
    CAN_NODE& node = *static_cast<CAN_NODE*>(argument);
    std::lock_guard guard(node.net->mutex);
    nuc_timed_process(node, uint64_t(osif_perf_counter()));
}

}  // namespace phantbus
