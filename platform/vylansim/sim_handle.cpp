// A simulated handle's frames: on the driver-host net, with the receiver's
// answers and the unit events on top.

#include "sim_handle.h"

#include "carrier.h"
#include "irigb_receiver.h"
#include "lin_rules.h"

#include "win/clock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <unistd.h>

namespace vylansim {
namespace {

// Distinguishes this process's handles as unit owners, with the pid telling processes apart.
// Atomic, as handles may be opened from several threads at once.
uint32_t nextToken()
{
    static std::atomic<uint32_t> token{1};
    return token++;
}

// These overloads choose the driver call by record type and waiting, so the templates below can be
// written once for all three record types.
VYLAN_RESULT backingReceive(VYLAN_HANDLE handle, CMSG* records, int32_t* count, bool wait)
{
    return wait ? canRead(handle, records, count, nullptr) : canTake(handle, records, count);
}
VYLAN_RESULT backingReceive(VYLAN_HANDLE handle, CMSG_T* records, int32_t* count, bool wait)
{
    return wait ? canReadT(handle, records, count, nullptr) : canTakeT(handle, records, count);
}
VYLAN_RESULT backingReceive(VYLAN_HANDLE handle, CMSG_X* records, int32_t* count, bool wait)
{
    return wait ? canReadX(handle, records, count, nullptr) : canTakeX(handle, records, count);
}
VYLAN_RESULT backingTransmit(VYLAN_HANDLE handle, const CMSG* records, int32_t* count, bool wait)
{
    return wait ? canWrite(handle, records, count, nullptr) : canSend(handle, records, count);
}
VYLAN_RESULT backingTransmit(VYLAN_HANDLE handle, const CMSG_T* records, int32_t* count, bool wait)
{
    return wait ? canWriteT(handle, records, count, nullptr) : canSendT(handle, records, count);
}
VYLAN_RESULT backingTransmit(VYLAN_HANDLE handle, const CMSG_X* records, int32_t* count, bool wait)
{
    return wait ? canWriteX(handle, records, count, nullptr) : canSendX(handle, records, count);
}

template <typename Record>
CMSG_X widened(const Record& record)
{
    // Copies just the leading part that the record types share, which carries the eight data bytes
    // the receiver can use. The timestamp stays 0.
    CMSG_X wide{};
    std::memcpy(&wide, &record, sizeof(CMSG));
    return wide;
}

template <typename Record>
Record narrowed(const CMSG_X& wide)
{
    Record record{};
    // Stops at the end of the record's own data. What follows the data differs between the types,
    // so the timestamp is copied by name.
    std::memcpy(&record, &wide, std::min(sizeof(Record), offsetof(CMSG_X, data) + sizeof record.data));
    if constexpr (!std::is_same_v<Record, CMSG>)
        record.timestamp = wide.timestamp;
    return record;
}

uint64_t now()
{
    return uint64_t(win::QueryPerformanceCounter());
}

}  // namespace

SimHandle::SimHandle(int32_t net, NetConfig config, uint32_t mode, VYLAN_HANDLE carrier,
                     std::shared_ptr<SharedNet> shared)
    : net_(net), config_(config), mode_(mode), carrier_(carrier),
      shared_(std::move(shared)), owner_{int32_t(getpid()), nextToken()}
{ }

SimHandle::~SimHandle()
{
    // Also runs after close(), so stopUnitClock() must bear a second call. The driver-host handles
    // are closed in close(), not here.
    stopUnitClock();
}

void SimHandle::close()
{
    stopUnitClock();
    // The unit has to be given back here: while this process lives, ownerGone() would not count
    // its slot as free.
    shared_->locked([&](NetState& state) { eiu::release(state, owner_); });
    if (unitSender_ != VYLAN_NO_HANDLE)
        canClose(unitSender_);
    canClose(carrier_);
}

template <typename Record>
VYLAN_RESULT SimHandle::receive(Record* records, int32_t* count, bool wait)
{
    const int32_t capacity = *count;
    // Waiting answers go out first and alone, so a reader does not block on the net while it has
    // something to collect.
    if (capacity > 0)
        if (const int32_t answered = takeAnswers(records, capacity)) {
            *count = answered;
            return VYLAN_SUCCESS;
        }
    // A waiting read may fetch nothing but carriers that translate() drops. It then reads again,
    // with the count restored to the full capacity, rather than report success with no records. A
    // read that does not wait returns the 0.
    for (;;) {
        *count = capacity;
        const VYLAN_RESULT result = backingReceive(carrier_, records, count, wait);
        if (result != VYLAN_SUCCESS || *count == 0)
            return result;
        *count = translate(records, *count);
        if (*count > 0 || !wait)
            return VYLAN_SUCCESS;
    }
}

template <typename Record>
int32_t SimHandle::takeAnswers(Record* records, int32_t capacity)
{
    // Answers leave in the order they were queued; those beyond the capacity stay for the next
    // call.
    std::lock_guard lock(mutex_);
    int32_t taken = 0;
    for (; taken < capacity && !answers_.empty(); ++taken) {
        records[taken] = narrowed<Record>(answers_.front());
        answers_.pop_front();
    }
    return taken;
}

// Carriers become the events they stand for, or go when the handle has not
// enabled them; a LIN net's bit-rate events tell its LIN rate.
template <typename Record>
int32_t SimHandle::translate(Record* records, int32_t count)
{
    std::bitset<256> enabled;
    {
        // One copy serves the whole batch, so mutex_ is not held while the net's lock is taken
        // below.
        std::lock_guard lock(mutex_);
        enabled = events_;
    }
    const uint32_t linBaud = config_.lin() ? shared_->locked([](NetState& state) { return state.linBaud; }) : 0;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        Record& record = records[i];
        uint8_t event = 0;
        // decode() has already rewritten a carrier as its event at this point. Ordinary records
        // fail the decode and are kept whatever the handle enabled.
        if (carrier::decode(record, event) && !enabled[event])
            continue;
        if (config_.lin() && record.id == VYLAN_EV_BAUD_CHANGE) {
            // The event holds the bit-rate word, then the rate in bit/s: 0xFFFFFFFF is followed by
            // 19200. A word LIN refuses gives rate 0.
            const uint32_t rate = lin::rateOf(linBaud).value_or(0);
            std::memcpy(record.data, &linBaud, 4);
            std::memcpy(record.data + 4, &rate, 4);
        }
        // Closes the gaps in place: when the second of three records is dropped, the third moves
        // to index 1 and the result is 2.
        if (kept != i)
            records[kept] = record;
        ++kept;
    }
    return kept;
}

template <typename Record>
VYLAN_RESULT SimHandle::transmit(const Record* records, int32_t* count, bool wait)
{
    // The count comes in as the number offered and goes out as the number taken; a negative one
    // counts as none.
    const int32_t offered = std::max(*count, 0);
    *count = 0;
    // The whole batch is checked before anything is sent, so one bad identifier refuses it all
    // with a count of 0.
    if (config_.lin())
        for (int32_t i = 0; i < offered; ++i)
            if (records[i].id < 0 || records[i].id > lin::kLastId)
                return VYLAN_INVALID_PARAMETER;
    const bool receiver = config_.units & kUnitIrigB;
    auto forReceiver = [&](int32_t i) { return receiver && irigb::isReceiverFrame(records[i].id); };
    int32_t done = 0;
    // Frames for the receiver split the batch, which keeps the caller's order. With a time
    // question third of four frames, the first two go to the net together, then the question to
    // the receiver, then the last to the net.
    while (done < offered) {
        if (forReceiver(done)) {
            toReceiver(records[done]);
            *count = ++done;
            continue;
        }
        int32_t run = 0;
        while (done + run < offered && !forReceiver(done + run))
            ++run;
        int32_t sent = run;
        // The count is updated before the result is looked at, so frames taken ahead of a failure
        // are still reported. A short run ends the call, because going on would skip frames.
        const VYLAN_RESULT result = backingTransmit(carrier_, records + done, &sent, wait);
        *count = done += sent;
        if (result != VYLAN_SUCCESS || sent < run)
            return result;
    }
    return VYLAN_SUCCESS;
}

// The receiver answers the handle that asked, when it listens for the answer.
template <typename Record>
VYLAN_RESULT SimHandle::toReceiver(const Record& record)
{
    // The clock is read under the net's lock, so a question cannot carry a tick older than the set
    // time it sees. That lock is released before mutex_ is taken.
    const auto answer =
        shared_->locked([&](NetState& state) { return irigb::take(state.irigB, widened(record), now()); });
    std::lock_guard lock(mutex_);
    // The low byte of the identifier is the event number, 0xA1 for the time. An answer the handle
    // has not enabled is dropped, though the question counts as sent.
    if (answer && events_[uint32_t(answer->id) & 0xFF])
        answers_.push_back(*answer);
    return VYLAN_SUCCESS;
}

// The template bodies are in this file, while the plug-in's table calls them from another; without
// these instances the link would fail.
template VYLAN_RESULT SimHandle::receive(CMSG*, int32_t*, bool);
template VYLAN_RESULT SimHandle::receive(CMSG_T*, int32_t*, bool);
template VYLAN_RESULT SimHandle::receive(CMSG_X*, int32_t*, bool);
template VYLAN_RESULT SimHandle::transmit(const CMSG*, int32_t*, bool);
template VYLAN_RESULT SimHandle::transmit(const CMSG_T*, int32_t*, bool);
template VYLAN_RESULT SimHandle::transmit(const CMSG_X*, int32_t*, bool);

}  // namespace vylansim
