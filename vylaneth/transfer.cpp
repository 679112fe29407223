/*
 * Moves CAN frames between the handles' queues and the gateway's records, and keeps the lists that
 * say which handle gets which identifier. A write puts frames in the handle's queue, encodes up to
 * 16 of them into the context's shared ring and may sleep until their echoes come back;
 * dispatchGatewayFrame turns incoming records into queue entries, confirmations or errors and
 * wakes the sleepers. Timers, aborts and incoming records end a wait by clearing the flag that
 * marks the sleeper. Handles share the context's mutex, rings and filter lists, so public calls
 * look the handle up again once they hold the mutex.
 */
#include "transfer.h"

#include "command.h"
#include "wire.h"

#include <algorithm>
#include <cstring>

namespace vylaneth {
namespace {

// The first six values are bits of the mode given when a handle is opened.
constexpr uint32_t kNoReception = 0x2;
constexpr uint32_t kObjectMode = 0x10000000;
constexpr uint32_t kNoRemote = 0x10;
constexpr uint32_t kNoData = 0x20;
constexpr uint32_t kNoLocalEcho = 0x100;
constexpr uint32_t kMarkLocalEcho = 0x200;
// These two are bits of a frame's len byte, above the length itself. Masking with 0x1F keeps the
// length and the remote bit and removes the echo mark.
constexpr uint8_t kRemote = 0x10;
constexpr uint8_t kEchoMark = 0x20;
constexpr uint32_t kEventBit = 0x40000000;
constexpr uint32_t kExtendedBit = 0x20000000;

int next(int index, int size)
{
    return (index + 1) % size;
}
// One ring holds two stretches: txConfirmed to txNext is in flight, txNext to txWrite is waiting.
// With txSize 8, txConfirmed 6 and txNext 1 the result is (1 - 6 + 8) % 8 = 3. Adding the size
// keeps the sum from going negative when the index has wrapped.
int inFlight(const CanEthHandle& h)
{
    return (h.txNext - h.txConfirmed + h.txSize) % h.txSize;
}
int waiting(const CanEthHandle& h)
{
    return (h.txWrite - h.txNext + h.txSize) % h.txSize;
}

// Gives null for an index out of range as well as for an empty slot, so callers can pass a number
// taken from the wire or from a filter list.
CanEthHandle* handleInSlot(CanEthContext& context, int index)
{
    if (index < 0 || index >= kHandleSlots || !context.handles[index])
        return nullptr;
    return static_cast<CanEthHandle*>(context.handles[index]->priv);
}

// Puts a frame in the receive ring and wakes a waiting reader. One slot stays free so that a full
// ring differs from an empty one. When it is full the newest entry is overwritten and the older
// ones are kept; its msg_lost grows by the overwritten frame plus what the gateway lost. An entry
// with 2 lost, replaced by a frame that reports 3, gets 6, and the sum stops at 255.
void deliver(CanEthHandle& h, const CMSG& frame, uint64_t timestamp, int lost)
{
    int target = h.rxWrite;
    if (next(h.rxWrite, h.rxSize) == h.rxRead) {
        target = (h.rxWrite - 1 + h.rxSize) % h.rxSize;
        QueueEntry& newest = h.rxRing[target];
        const int kept = newest.frame.msg_lost;
        newest.frame = frame;
        newest.frame.msg_lost = uint8_t(std::min(255, kept + 1 + lost));
        newest.timestamp = timestamp;
    } else {
        h.rxRing[target].frame = frame;
        h.rxRing[target].frame.msg_lost = uint8_t(std::min(255, lost));
        h.rxRing[target].timestamp = timestamp;
        h.rxWrite = next(h.rxWrite, h.rxSize);
    }
    h.rxResult = VYLAN_SUCCESS;
    // Clearing the flag before the signal means later frames do not signal again, and a timer that
    // fires afterwards finds no waiting reader and leaves the success result alone.
    if (h.flags & kReaderWaitsFrames) {
        h.flags &= ~kReaderWaitsFrames;
        h.rxWake |= 1;
        qormCondSignal(&h.rxCond);
    }
}

bool modeDrops(uint32_t mode, uint8_t len, bool echoMarked)
{
    if (echoMarked && (mode & kNoLocalEcho))
        return true;
    const bool remote = len & kRemote;
    return (remote && mode == kNoRemote) || (!remote && mode == kNoData);
}

// Encodes the handle's frame at txNext into the context's ring.
uint32_t queueTxFrame(CanEthContext& context, CanEthHandle& h)
{
    // A full ring returns before anything changes, so the frame stays waiting in the handle's
    // queue.
    if ((context.txWrite + 1) % kTxRingSize == context.txRead)
        return VYLAN_CONTR_BUSY;
    const CMSG& frame = h.txQueue[h.txNext].frame;
    uint8_t* r = context.txRing[context.txWrite];
    const uint32_t id = uint32_t(frame.id);
    // Session number in the upper bits, handle slot in the lower ten. The gateway returns it with
    // the echo, and dispatchGatewayFrame finds the sender by it.
    const uint16_t tag = uint16_t(context.sessionTag | uint32_t(h.index));
    put32(r + 4, id);
    r[9] = 0;
    put16(r + 12, frame.len);
    std::memcpy(r + 14, frame.data, 8);
    put16(r + 22, tag);
    if (id < 0x800) {
        r[8] = ETHFRAME_STD;
        put16(r + 10, uint16_t(id));
    } else if ((id & 0xE0000000) == kExtendedBit) {
        r[8] = ETHFRAME_EXT;
        // The identifier is split: 0x21ABCDEF puts 0x21AB at offset 10 and 0xCDEF at offset 24.
        put16(r + 10, uint16_t(id >> 16));
        put16(r + 24, uint16_t(id));
    } else if (id >= 0x41000000) {
        // This layout reuses offsets 12 and 22 to 25, so it has to overwrite the common fields
        // written above; the tag moves to offset 26.
        r[8] = ETHFRAME_SPECIAL;
        put16(r + 10, uint16_t(id >> 16));
        put16(r + 12, uint16_t(id));
        r[22] = frame.msg_lost;
        r[23] = frame.len;
        r[24] = frame.reserved[1];
        r[25] = frame.reserved[0];
        put16(r + 26, tag);
    } else {
        // Reached by 0x40000000 to 0x400000FF, because acceptedIdentifier has turned away the
        // other values. Bit 0x80 picks the record type, and the data goes out with each pair of
        // bytes swapped.
        r[8] = (id & 0x80) ? ETHFRAME_EVENT_HI : ETHFRAME_EVENT;
        put16(r + 10, uint16_t(id));
        for (int i = 0; i < 8; i += 2) {
            r[14 + i] = frame.data[i + 1];
            r[15 + i] = frame.data[i];
        }
    }
    context.txWrite = uint16_t((context.txWrite + 1) % kTxRingSize);
    h.txNext = next(h.txNext, h.txSize);
    if (id & kEventBit)  // events and special records are not echoed
        h.txConfirmed = h.txNext;
    return VYLAN_SUCCESS;
}

// Moves waiting frames to the ring while fewer than 16 are in flight.
uint32_t moveWaiting(CanEthContext& context, CanEthHandle& h, int limit, int& moved)
{
    // moved counts the frames placed even when a full ring ends the loop with an error, so the
    // caller can tell a partial move from none.
    moved = 0;
    while (waiting(h) > 0 && inFlight(h) < kMaxInFlight && moved < limit) {
        const uint32_t result = queueTxFrame(context, h);
        if (result != VYLAN_SUCCESS)
            return result;
        ++moved;
    }
    return VYLAN_SUCCESS;
}

// Passes a result to a writer that is still waiting. The flag is cleared with the first result, so
// a later confirmation, error or timeout cannot replace it.
void wakeWriter(CanEthHandle& h, uint32_t result)
{
    if (h.flags & kWriterWaitsConfirm) {
        h.txResult = result;
        h.flags &= ~kWriterWaitsConfirm;
        qormCondSignal(&h.txCond);
    }
}

// 11-bit, 29-bit, event and special identifiers, in that order. queueTxFrame relies on these gaps:
// 0x800 or 0x40000100 would otherwise be encoded as an event.
bool acceptedIdentifier(uint32_t id)
{
    return id <= 0x7FF || (id >= 0x20000000 && id <= 0x3FFFFFFF) || (id >= 0x40000000 && id <= 0x400000FF) ||
           (id >= 0x41000000 && id <= 0x41FFFFFF);
}

// Handles the echo of a frame sent from this session. Echoes are matched by order: the oldest
// frame in flight is the one confirmed, after echoes owed to forgotten frames have been used up.
// The other handles that enabled the identifier get a copy, the freed place is refilled from the
// waiting frames, and the writer wakes once nothing is left.
void confirmEcho(CanEthContext& context, CanEthHandle& h, const uint8_t* r, uint64_t timestamp)
{
    if (h.staleEchoes > 0) {
        --h.staleEchoes;
        return;
    }
    if (inFlight(h) == 0)
        return;
    const QueueEntry& queued = h.txQueue[h.txConfirmed];
    const uint32_t id = uint32_t(queued.frame.id);
    const int list = id < 0x800 ? get16(r + 10) : kAll29BitFilter;
    // For an 11-bit frame the list number comes from the record and can be as high as 0xFFFF, so
    // it is checked before it is used as an index.
    if (list < kFilterIndexes) {
        for (int i = 0; i < kFilterListSize && context.filter[list][i] != -1; ++i) {
            CanEthHandle* other = handleInSlot(context, context.filter[list][i]);
            if (!other || other == &h || (other->mode & kNoLocalEcho))
                continue;
            const bool remote = queued.frame.len & kRemote;
            if ((remote && (other->mode & kNoRemote)) || (!remote && (other->mode & kNoData)))
                continue;
            // The copy is made from the queued frame, not from the record. A length of 8 becomes
            // 0x28 for a handle that wants echoes marked and stays 8 for the others.
            CMSG copy = queued.frame;
            copy.len = uint8_t((copy.len & 0x1F) | ((other->mode & kMarkLocalEcho) ? kEchoMark : 0));
            deliver(*other, copy, timestamp, 0);
        }
    }
    h.txConfirmed = next(h.txConfirmed, h.txSize);
    int moved = 0;
    const uint32_t result = moveWaiting(context, h, h.txSize, moved);
    // With the shared ring full, the frames still queued on this handle are given up, and the
    // writer is woken with the error below.
    if (result != VYLAN_SUCCESS)
        h.txConfirmed = h.txNext = h.txWrite;
    if (inFlight(h) > 0) {
        context.txWake |= 1;
        qormCondSignal(&context.txCond);
    }
    if (inFlight(h) == 0 && waiting(h) == 0)
        wakeWriter(h, result);
}

}  // namespace

// Each 11-bit identifier has its own list, the 29-bit ones share a single list, and events are
// placed by their low byte: 0x40000085 goes to kEventFilterBase + 133. Special identifiers from
// 0x41000000 can be sent but not enabled, so they give -1.
int filterIndexOf(uint32_t identifier)
{
    if (identifier < 0x800)
        return int(identifier);
    if ((identifier & 0xE0000000) == kExtendedBit)
        return kAll29BitFilter;
    if (identifier >= 0x40000000 && identifier <= 0x400000FF)
        return kEventFilterBase + int(identifier & 0xFF);
    return -1;
}

// Turns a list back into the word the gateway expects. It reverses filterIndexOf except for the
// shared 29-bit list, which becomes 0x20000000 whichever identifier was enabled.
uint32_t gatewayWordOf(int filterIndex)
{
    if (filterIndex < kEventFilterBase)
        return uint32_t(filterIndex);
    if (filterIndex == kAll29BitFilter)
        return kExtendedBit;
    return kEventBit + uint32_t(filterIndex - kEventFilterBase);
}

// Ends a blocked read with VYLAN_OPERATION_ABORTED and leaves queued frames in place. The abort
// flag stays set until the next receive call clears it. It takes no lock itself, so holding the
// context's mutex is up to the caller.
void abortReceive(CanEthHandle& h)
{
    h.flags |= kRxAborted;
    h.flags &= ~kReaderWaitsFrames;
    qormCondSignal(&h.rxCond);
}

void abortTransmit(CanEthHandle& h)
{
    h.flags |= kTxAborted;
    h.flags &= ~kWriterWaitsConfirm;
    h.txArmed = 0;
    qormCondSignal(&h.txCond);
}

// Empties the shared ring and every handle's transmit queue in one step under the mutex, and ends
// blocked writes with an error. Stale echo counts go to zero as well; a count left over would
// swallow the confirmations of later frames. The woken writer finds nothing in flight and so adds
// none.
void resetTransmitQueues(CanEthContext& context)
{
    Locked guard(context.lock);
    context.txWrite = context.txRead = 0;
    context.txWake |= 1;
    qormCondSignal(&context.txCond);
    for (int slot = 0; slot < kHandleSlots; ++slot)
        if (CanEthHandle* h = handleInSlot(context, slot)) {
            h->txConfirmed = h->txNext = h->txWrite = 0;
            h->staleEchoes = 0;
            wakeWriter(*h, VYLAN_TX_ERROR);
        }
}

// Sorts one record by type. Received frames, and echoes of other sessions, go to the handles in
// the identifier's filter list; own echoes confirm the sender's frames; error records end its
// write; events go to their own lists. It takes no lock itself.
void dispatchGatewayFrame(CanEthContext& context, const uint8_t* r)
{
    const uint8_t type = r[8];
    const uint64_t timestamp = get64(r + 28);
    const uint16_t tag = get16(r + 22);
    // The wire carries the tag's low 16 bits only.
    const bool ours = (tag & 0xFC00) == (context.sessionTag & 0xFC00);
    const bool echo = type == ETHFRAME_TXECHO_STD || type == ETHFRAME_TXECHO_EXT;
    const bool extended = type == ETHFRAME_EXT || type == ETHFRAME_TXECHO_EXT;
    // The low ten bits are a slot number in echo and error records alone. In a received frame the
    // same field counts lost frames, so sender must not be used in that branch.
    CanEthHandle* sender = handleInSlot(context, (tag & 0x3FF) < kHandleSlots ? tag & 0x3FF : -1);
    if (type == ETHFRAME_STD || type == ETHFRAME_EXT || (echo && !ours)) {
        CMSG frame{};
        frame.id = int32_t(extended ? uint32_t(get16(r + 10)) << 16 | get16(r + 24) : get16(r + 10));
        if (!extended && frame.id >= 0x800)
            return;  // not an 11-bit identifier: no list of ours fits it
        // Without this check an identifier with other top bits would be delivered through the
        // 29-bit list.
        if (extended && (uint32_t(frame.id) & 0xE0000000) != kExtendedBit)
            return;
        const uint8_t len = uint8_t(get16(r + 12));
        std::memcpy(frame.data, r + 14, 8);
        const bool marked = len & kEchoMark;
        const int lost = echo ? 0 : tag;
        const int list = extended ? kAll29BitFilter : frame.id;
        for (int i = 0; i < kFilterListSize && context.filter[list][i] != -1; ++i) {
            CanEthHandle* h = handleInSlot(context, context.filter[list][i]);
            if (!h || modeDrops(h->mode, len, marked))
                continue;
            frame.len = (marked && (h->mode & kMarkLocalEcho)) ? len : uint8_t(len & 0x1F);
            deliver(*h, frame, timestamp, lost);
        }
    } else if (echo) {
        if (sender)
            confirmEcho(context, *sender, r, timestamp);
    } else if ((type == ETHFRAME_TXERR_STD || type == ETHFRAME_TXERR_EXT) && ours && sender) {
        // A refusal of a forgotten frame settles its debt just as an echo would and must not fail
        // the frames written since.
        if (sender->staleEchoes > 0) {
            --sender->staleEchoes;
            return;
        }
        // One refusal drops whatever the handle still has queued, the waiting frames included.
        sender->txConfirmed = sender->txNext = sender->txWrite;
        wakeWriter(*sender, VYLAN_TX_ERROR);
    } else if (type == ETHFRAME_EVENT || type == ETHFRAME_EVENT_HI) {
        CMSG event{};
        // The record holds seven bits of the number and its type supplies bit 0x80, so number 5 in
        // the high type becomes 0x40000085.
        const uint32_t number = get16(r + 24) & 0x7F;
        event.id = int32_t(kEventBit + (type == ETHFRAME_EVENT_HI ? 0x80 : 0) + number);
        event.len = uint8_t(get16(r + 12));
        std::memcpy(event.data, r + 14, 8);
        const int list = kEventFilterBase + (event.id & 0xFF);
        for (int i = 0; i < kFilterListSize && context.filter[list][i] != -1; ++i)
            if (CanEthHandle* h = handleInSlot(context, context.filter[list][i]))
                deliver(*h, event, timestamp, 0);
    }
}

// Copies queued frames out, first sleeping on an empty queue when blocking. The handle is looked
// up once to find its context and again under the mutex, because it may be closed in between.
// count goes in as capacity and comes back as the number of frames copied.
uint32_t canEthReceive(VylanPluginRecord* record, void* records, int32_t* count, bool timestamped, bool blocking)
{
    CanEthHandle* h = handleOf(record);
    if (!h || !count)
        return h ? VYLAN_INVALID_PARAMETER : VYLAN_INVALID_HANDLE;
    CanEthContext& context = contextOf(*h);
    qormMutexLock(&context.lock);
    if (!handleOf(record)) {
        qormMutexUnlock(&context.lock);
        return VYLAN_INVALID_HANDLE;
    }
    const auto finish = [&](uint32_t result) {
        qormMutexUnlock(&context.lock);
        return result;
    };
    if (!context.connected)
        return finish(VYLAN_WRONG_DEVICE_STATE);
    h->flags &= ~kRxAborted;
    const int32_t capacity = *count;
    *count = 0;
    if ((h->mode & (kNoReception | kObjectMode)) || !h->rxRing)
        return finish(uint32_t(-5));
    if (h->idCount == 0)
        return finish(VYLAN_NO_ID_ENABLED);
    // One reader may sleep on a handle at a time, since the flags, timer and result belong to the
    // handle.
    if (h->flags & kReaderBlocked)
        return finish(VYLAN_PENDING_READ);
    if (blocking && h->rxWrite == h->rxRead) {
        // The mutex is held until the wait releases it, so a timer armed here cannot record its
        // timeout before the reader sleeps.
        h->rxWake = 0;
        h->rxResult = VYLAN_SUCCESS;
        if (h->rxTimeout)
            armTimer(h->rxTimer, h->rxTimeout);
        h->flags |= kReaderBlocked | kReaderWaitsFrames;
        if (!(h->rxWake) && (h->flags & kReaderWaitsFrames) && !(h->flags & kRxAborted))
            qormCondWait(&h->rxCond, &context.lock);
        h->flags &= ~(kReaderBlocked | kReaderWaitsFrames);
        if (h->rxTimeout)
            disarmTimer(h->rxTimer);
    }
    // Closing the handle changes the magic while the reader sleeps, so this has to come before the
    // queue is touched.
    if (record->magic != VYLAN_PLUGIN_MAGIC)
        return finish(VYLAN_HANDLE_FORCED_CLOSE);
    const bool aborted = h->flags & kRxAborted;
    if (!aborted && (!blocking || h->rxResult == VYLAN_SUCCESS)) {
        auto* out = static_cast<uint8_t*>(records);
        const size_t size = timestamped ? sizeof(CMSG_T) : sizeof(CMSG);
        while (*count < capacity && h->rxRead != h->rxWrite) {
            QueueEntry& entry = h->rxRing[h->rxRead];
            // Copies the entry as raw bytes in either size. This works as long as QueueEntry
            // begins with the frame and continues as CMSG_T does.
            std::memcpy(out + size_t(*count) * size, &entry, size);
            entry.frame.msg_lost = 0;
            h->rxRead = next(h->rxRead, h->rxSize);
            ++*count;
        }
    }
    if (aborted)
        return finish(VYLAN_OPERATION_ABORTED);
    return finish(blocking ? h->rxResult : VYLAN_SUCCESS);
}

// Queues frames, moves what it can to the shared ring and, when blocking, sleeps until the whole
// queue is confirmed, including frames left by earlier non-blocking calls. After a timeout, error
// or abort in that sleep count stays 0, even if some frames were confirmed.
uint32_t canEthTransmit(VylanPluginRecord* record, const CMSG* frames, int32_t* count, bool blocking)
{
    CanEthHandle* h = handleOf(record);
    if (!h || !count || (*count > 0 && !frames))
        return h ? VYLAN_INVALID_PARAMETER : VYLAN_INVALID_HANDLE;
    CanEthContext& context = contextOf(*h);
    qormMutexLock(&context.lock);
    const auto finish = [&](uint32_t result) {
        qormMutexUnlock(&context.lock);
        return result;
    };
    if (!handleOf(record))
        return finish(VYLAN_INVALID_HANDLE);
    if (!context.connected)
        return finish(VYLAN_WRONG_DEVICE_STATE);
    h->flags &= ~kTxAborted;
    const int32_t offered = *count;
    *count = 0;
    if (h->flags & kWriterBlocked)
        return finish(VYLAN_PENDING_WRITE);
    // The identifiers are checked before the first frame is queued, so one bad identifier sends
    // nothing.
    for (int32_t i = 0; i < offered; ++i)
        if (!acceptedIdentifier(uint32_t(frames[i].id)))
            return finish(VYLAN_INVALID_PARAMETER);
    int32_t accepted = 0;
    // Stops one slot short of txConfirmed, so a queue holds at most txSize - 1 frames. What does
    // not fit is left to the caller, who sees it from count.
    while (accepted < offered && next(h->txWrite, h->txSize) != h->txConfirmed) {
        QueueEntry& entry = h->txQueue[h->txWrite];
        entry.frame = frames[accepted];
        entry.frame.msg_lost = 0;
        h->txWrite = next(h->txWrite, h->txSize);
        ++accepted;
    }
    int moved = 0;
    const uint32_t result = moveWaiting(context, *h, accepted, moved);
    if (moved == 0) {
        if (!blocking || result != VYLAN_SUCCESS)
            *count = accepted;
        return finish(result);
    }
    context.txWake |= 1;
    qormCondSignal(&context.txCond);
    if (!blocking) {
        *count = accepted;
        return finish(VYLAN_SUCCESS);
    }
    h->txResult = result;
    // Events count as confirmed once encoded, so a write of events on an idle handle skips the
    // wait.
    if (inFlight(*h) > 0 || waiting(*h) > 0) {
        h->flags |= kWriterBlocked | kWriterWaitsConfirm;
        if (h->txTimeout)
            armTimer(h->txTimer, h->txTimeout);
        h->txArmed = 1;
        if (h->txArmed && !(h->flags & kTxAborted) && (h->flags & kWriterWaitsConfirm))
            qormCondWait(&h->txCond, &context.lock);
        h->flags &= ~(kWriterBlocked | kWriterWaitsConfirm);
    }
    if (record->magic != VYLAN_PLUGIN_MAGIC)
        return finish(VYLAN_HANDLE_FORCED_CLOSE);
    uint32_t outcome = h->txResult;
    if (h->flags & kTxAborted)
        outcome = VYLAN_OPERATION_ABORTED;
    else if (outcome == VYLAN_SUCCESS)
        *count = accepted;
    // Frames not confirmed are forgotten; the echoes of those already with
    // the gateway must not confirm later frames.
    h->staleEchoes += inFlight(*h);
    h->txConfirmed = h->txWrite = h->txNext;
    if (h->txTimeout)
        disarmTimer(h->txTimer);
    return finish(outcome);
}

// Ends a blocked read after its time limit. If a frame or an abort got the mutex first, the
// waiting flag is already clear and the earlier outcome stands.
void rxTimeoutTimer(QormTimer, void* argument)
{
    auto& h = *static_cast<CanEthHandle*>(argument);
    CanEthContext& context = contextOf(h);
    Locked guard(context.lock);
    if (!handleOf(h.record))
        return;
    h.rxWake |= 0x4;
    if ((h.flags & kReaderWaitsFrames) && !(h.flags & kRxAborted)) {
        h.rxResult = VYLAN_RX_TIMEOUT;
        h.flags &= ~kReaderWaitsFrames;
        qormCondSignal(&h.rxCond);
    }
}

void txTimeoutTimer(QormTimer, void* argument)
{
    auto& h = *static_cast<CanEthHandle*>(argument);
    CanEthContext& context = contextOf(h);
    Locked guard(context.lock);
    if (!handleOf(h.record))
        return;
    // A writer goes to sleep only while txArmed is set, so clearing it keeps one from waiting for
    // a timer that has already fired.
    h.txArmed = 0;
    if ((h.flags & kWriterWaitsConfirm) && !(h.flags & kTxAborted)) {
        h.txResult = VYLAN_TX_TIMEOUT;
        h.flags &= ~kWriterWaitsConfirm;
        qormCondSignal(&h.txCond);
    }
}

// Adds the handle to an identifier's filter list or removes it, then tells the gateway if asked
// to.
uint32_t canEthIdUpdate(int32_t identifier, VylanPluginRecord* record, bool sendCommand)
{
    // Has to come first: -1 has every bit set and would otherwise be taken for a request to
    // disable.
    if (identifier == -1)
        return VYLAN_SUCCESS;
    CanEthHandle* h = handleOf(record);
    if (!h)
        return VYLAN_INVALID_HANDLE;
    CanEthContext& context = contextOf(*h);
    const bool disable = uint32_t(identifier) & VYLAN_PLUGIN_ID_DISABLE;
    const int index = filterIndexOf(uint32_t(identifier) & ~VYLAN_PLUGIN_ID_DISABLE);
    if (index < 0)
        return VYLAN_INVALID_PARAMETER;
    {
        Locked guard(context.lock);
        if (!handleOf(record))
            return VYLAN_INVALID_HANDLE;
        int32_t* list = context.filter[index];
        int position = 0;
        // A list is packed from the front and ends at the first -1, so the search stops at the
        // handle's own entry or at the place for a new one.
        while (position < kFilterListSize && list[position] != -1 && list[position] != h->index)
            ++position;
        const bool present = position < kFilterListSize && list[position] == h->index;
        if (disable && !present)
            return VYLAN_ID_NOT_ENABLED;
        if (!disable && present)
            return VYLAN_ID_ALREADY_ENABLED;
        // The last entry stays -1 as the end mark, which limits a list to kFilterListSize - 1
        // handles.
        if (!disable && position >= kFilterListSize - 1)
            return 12;
        if (disable) {
            // Closes the gap so that no -1 stands in the middle: removing 5 from 3, 5, 7, -1 gives
            // 3, 7, -1, -1. Otherwise the delivery loops would stop there and miss handle 7.
            std::copy(list + position + 1, list + kFilterListSize, list + position);
            list[kFilterListSize - 1] = -1;
            // Counts lists rather than identifiers. canEthReceive refuses to read while it is
            // zero.
            --h->idCount;
        } else {
            list[position] = h->index;
            ++h->idCount;
        }
    }
    // The list changes whatever the gateway answers; the command goes
    // without the mutex, so that the receive thread can deliver the reply.
    if (!sendCommand)
        return VYLAN_SUCCESS;
    uint8_t word[4];
    put32(word, gatewayWordOf(index));
    return canEthSendCmd(word, nullptr, record, disable ? ETHCMD_ID_DELETE : ETHCMD_ID_ADD, 4, context,
                         Exchange::Asynchronous);
}

}  // namespace vylaneth
