/*
 * Keeps the table of send slots and runs the worker threads that send from it. Callers fill the
 * table with InsertSlot and SyncSlot and switch slots on for cyclic or batch sending; Start then
 * opens the handles needed for LIN and lets the workers go. The table is changed under TableLock,
 * while run states and handles are handed over through the shared core and its events. The workers
 * are created at the first run, wait between runs and end only in Shutdown, after which the engine
 * can't be started again. SetOptions has to come before the first Start, since the choice of
 * workers depends on it.
 */
#include "engine_core.h"

#include "win/clock.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

namespace sendengine {

namespace {

// Seeded once, so that the first transmissions of cyclic entries spread
// over their cycles.
std::uint32_t nextSpread()
{
    // Both statics are shared by all engines of the process, so the generator needs its own lock.
    static std::mutex mutex;
    static std::mt19937 generator(static_cast<std::uint32_t>(std::time(nullptr)));
    std::lock_guard lock(mutex);
    return generator();
}

bool validIndex(int index, int count)
{
    return index >= 0 && index < count;
}

}  // namespace

CSendEngine::CSendEngine(const SendEntryPoints& vylan) : core_(std::make_shared<EngineCore>(vylan))
{ }

CSendEngine::~CSendEngine()
{
    Shutdown();
}

// Timed sending needs a frequency other than 0, and a null pointer counts as 0. The LIN spacing is
// cleared here, so SetLinBitrate has to follow this call; without LIN it has no effect.
void CSendEngine::SetOptions(bool timed, const std::uint64_t* timestampFrequency, bool fd, bool keepDarMark, bool lin)
{
    const std::uint64_t frequency = timestampFrequency ? *timestampFrequency : 0;
    core_->timed = timed && frequency != 0;
    core_->timestampFrequency = frequency;
    core_->fd = fd;
    core_->keepDarMark = keepDarMark;
    core_->lin = lin;
    core_->linSpacingMs = 0;
}

void CSendEngine::SetLinBitrate(double bitsPerSecond)
{
    if (core_->lin)
        core_->linSpacingMs = LinSpacing(bitsPerSecond);
}

std::uint32_t CSendEngine::LinSpacingMs() const
{
    return core_->linSpacingMs;
}

void CSendEngine::SetNet(std::int32_t net)
{
    core_->net = net;
}

std::int32_t CSendEngine::Net() const
{
    return core_->net;
}

// Net and mode flags are read when the handle is opened. Going online again while it is open
// changes nothing, so a new net or option is taken up only after going offline and online.
void CSendEngine::SetSingleOnline(bool online)
{
    singleOpen_ = online;
    if (!online) {
        core_->CloseHandle(singleHandle_);
        return;
    }
    if (singleHandle_ != VYLAN_NO_HANDLE)
        return;
    std::uint32_t flags = core_->lin ? VYLAN_MODE_LIN_TX : 0;
    if (core_->fd)
        flags |= VYLAN_MODE_FD;
    singleHandle_ = core_->Open(core_->net, flags, 1000, 1, 1000);
}

void CSendEngine::SetBatchPeriod(std::uint32_t periodMs)
{
    core_->batchPeriodMs = periodMs;
}

// Works out the effective period from the set period and the pauses of the slots in the batch.
// Neither SetBatchPeriod nor the slot calls do this, so it has to be called after they change
// something. The event lets a waiting batch writer see the new period.
void CSendEngine::UpdateBatchPeriod()
{
    std::uint64_t pauses = 0;
    std::uint32_t members = 0;
    {
        std::lock_guard lock(core_->batchLock);
        for (int i = 0; i < core_->slotCount; ++i)
            if (core_->slots[static_cast<std::size_t>(i)].batchOn) {
                pauses += core_->slots[static_cast<std::size_t>(i)].cycleMs;
                ++members;
            }
    }
    core_->effectiveBatchPeriodMs = EffectiveBatchPeriod(core_->batchPeriodMs, pauses, members);
    core_->batchTimerEvent.Set();
}

std::uint32_t CSendEngine::EffectiveBatchPeriodMs() const
{
    return core_->effectiveBatchPeriodMs;
}

// A later run finds the threads in place and reuses them. LIN gets two threads, the responder and
// the batch writer; other nets get three.
void CSendEngine::StartThreads()
{
    if (!threads_.empty())
        return;
    if (core_->lin) {
        threads_.emplace_back(RunResponder, core_);
    } else {
        threads_.emplace_back(RunCyclicSender, core_);
        threads_.emplace_back(RunContinuousWriter, core_);
    }
    threads_.emplace_back(RunBatchWriter, core_);
}

void CSendEngine::Start(bool run)
{
    if (!core_->alive)
        return;
    // An empty table turns a start into a stop.
    if (SlotCount() == 0)
        run = false;
    if (core_->running == run)
        return;
    EngineCore& core = *core_;
    if (run) {
        StartThreads();
        {
            // Counters begin anew with each run, and they are set before running is, so that no
            // worker sends an old value.
            TableLock lock(core);
            for (int i = 0; i < core.slotCount; ++i) {
                SendSlot& slot = core.slots[static_cast<std::size_t>(i)];
                if (slot.counterFlags)
                    slot.counter = core.CounterStart();
            }
        }
        // The handle has to exist before running is set and before CreateTxObjects, which adds the
        // identifier regions to it.
        if (core.lin)
            core.responderHandle = core.Open(core.net, VYLAN_MODE_LIN_TX, 1, 64, 1000);
        core.running = true;
        core.NotifyState();
        if (core.lin)
            CreateTxObjects();
        return;
    }
    // Cleared before anything is woken, so that a worker that wakes finds the engine stopped and
    // does not go on sending.
    core.running = false;
    core.NotifyState();
    if (core.lin) {
        VYLAN_HANDLE responder = core.responderHandle.exchange(VYLAN_NO_HANDLE);
        // The handle is already taken out of the core, so the responder can't start another read
        // on it once the abort has ended the current one.
        if (responder != VYLAN_NO_HANDLE && core.vylan.canIoctl)
            core.vylan.canIoctl(responder, VYLAN_IOCTL_ABORT_RX, nullptr);
        core.CloseHandle(responder);
    }
    // Workers may be waiting for a tick or within a batch pause; the events make them look at
    // running at once.
    core.tickEvent.Set();
    core.batchTimerEvent.Set();
    core.batchWakeEvent.Set();
    if (core.lin)
        DestroyTxObjects();
}

bool CSendEngine::IsRunning() const
{
    return core_->running;
}

void CSendEngine::SetBatchActive(bool on)
{
    if (core_->batchActive == on)
        return;
    core_->batchActive = on;
    // Ends a pause that the batch writer may be in, instead of letting it run out.
    if (!on)
        core_->batchTimerEvent.Set();
    core_->NotifyState();
}

void CSendEngine::RunBatchOnce()
{
    // A single pass makes sense only while running, and not on top of a repeating batch.
    if (!core_->running || core_->batchActive)
        return;
    core_->pulsePending = true;
    core_->NotifyState();
}

// Row 0 stands for the whole batch and row n for slot n - 1. The frame goes out on the handle of
// SetSingleOnline, so a slot can be sent while the engine is stopped.
void CSendEngine::SendSingle(int row)
{
    if (row == 0) {
        RunBatchOnce();
        return;
    }
    EngineCore& core = *core_;
    if (!singleOpen_ || singleHandle_ == VYLAN_NO_HANDLE)
        return;
    CMSG_X frame{};
    {
        // The workers step the same counters under their locks.
        TableLock lock(core);
        if (!validIndex(row - 1, core.slotCount))
            return;
        SendSlot& slot = core.slots[static_cast<std::size_t>(row - 1)];
        // The checks come before the counter step, so a frame that can't be sent uses up no
        // counter value.
        if (IsFdFrame(slot.frame) && !core.fd)
            return;
        // On LIN only a bare header passes. A response with length 2 is answered through its
        // transmit object instead.
        if (core.lin && slot.frame.len != VYLAN_LEN_RTR)
            return;
        if (slot.counterFlags)
            CounterStep(slot.counter, slot.counterFlags, slot.frame.data);
        // The copy lets the lock go before the send, so that the library call does not hold up the
        // workers.
        frame = slot.frame;
    }
    frame.len = SentLength(frame.len, core.keepDarMark);
    frame.timestamp = 0;
    std::int32_t count = 1;
    if (core.fd) {
        if (core.vylan.canSendX)
            core.vylan.canSendX(singleHandle_, &frame, &count);
    } else if (core.vylan.canSend) {
        const CMSG classic = ToClassic(frame);
        core.vylan.canSend(singleHandle_, &classic, &count);
    }
    // Holds the calling thread until the frame has had its time on the LIN net, so that single
    // sends in a row keep their distance.
    if (core.lin && core.linSpacingMs)
        win::Sleep(core.linSpacingMs);
}

// Ends the workers and waits for them up to the limit; false means that at least one was still
// running. The exchange makes a second call return true at once, as when the destructor follows an
// explicit shut-down.
bool CSendEngine::Shutdown(std::chrono::milliseconds limit)
{
    EngineCore& core = *core_;
    if (!core.alive.exchange(false))
        return true;
    if (core.lin) {
        VYLAN_HANDLE responder = core.responderHandle.exchange(VYLAN_NO_HANDLE);
        if (responder != VYLAN_NO_HANDLE && core.vylan.canIoctl)
            core.vylan.canIoctl(responder, VYLAN_IOCTL_ABORT_RX, nullptr);
        core.CloseHandle(responder);
    }
    core.NotifyState();
    core.tickEvent.Set();
    core.batchTimerEvent.Set();
    core.batchWakeEvent.Set();
    bool ended = false;
    {
        std::unique_lock lock(core.stateMutex);
        // Without a start both counts are 0, so there is no wait.
        ended = core.stateChanged.wait_for(lock, limit,
                                           [&] { return core.exitedThreads == static_cast<int>(threads_.size()); });
    }
    for (std::thread& thread : threads_) {
        if (ended)
            thread.join();
        else
            thread.detach();  // it keeps the shared state alive until it ends
    }
    threads_.clear();
    if (!ended)
        std::fprintf(stderr, "Lumora: a send thread did not end within %lld ms\n",
                     static_cast<long long>(limit.count()));
    core.CloseHandle(singleHandle_);
    if (core.lin)
        DestroyTxObjects();
    return ended;
}

int CSendEngine::SlotCount() const
{
    std::lock_guard lock(core_->cyclicLock);
    return core_->slotCount;
}

// An index equal to the count appends. Later slots move up by one, copied from the back because
// the ranges overlap. The batch cursor keeps to its slot: at 2, an insertion at 1 makes it 3.
bool CSendEngine::InsertSlot(int index)
{
    EngineCore& core = *core_;
    TableLock lock(core);
    if (core.slotCount >= kSlotCapacity || index < 0 || index > core.slotCount)
        return false;
    auto at = core.slots.begin() + index;
    std::move_backward(at, core.slots.begin() + core.slotCount, core.slots.begin() + core.slotCount + 1);
    *at = SendSlot{};
    at->counter = core.CounterStart();
    ++core.slotCount;
    if (core.batchCursor >= index)
        ++core.batchCursor;
    return true;
}

void CSendEngine::RemoveSlot(int index)
{
    EngineCore& core = *core_;
    // The object's identifier is stored in the slot, so the answer has to go before the slot does.
    if (core.lin)
        DestroyTxObjectAt(index);
    TableLock lock(core);
    if (!validIndex(index, core.slotCount))
        return;
    std::move(core.slots.begin() + index + 1, core.slots.begin() + core.slotCount, core.slots.begin() + index);
    --core.slotCount;
    // The place that became free is reset, so that no old frame or flag stays behind the count.
    core.slots[static_cast<std::size_t>(core.slotCount)] = SendSlot{};
    // The pass goes on with the slot that followed the removed one.
    if (core.batchCursor >= index)
        --core.batchCursor;
}

// Moves one slot and shifts those between by one place: from 1 to 3 turns the order 0 1 2 3 into 0
// 2 3 1.
void CSendEngine::MoveSlot(int from, int to)
{
    EngineCore& core = *core_;
    TableLock lock(core);
    if (!validIndex(from, core.slotCount) || !validIndex(to, core.slotCount) || from == to)
        return;
    auto first = core.slots.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}

void CSendEngine::ClearSlots()
{
    EngineCore& core = *core_;
    if (core.lin)
        ClearTxObjects();
    TableLock lock(core);
    std::fill(core.slots.begin(), core.slots.begin() + core.slotCount, SendSlot{});
    core.slotCount = 0;
    core.batchCursor = -1;
}

// Changes the flag only. During a LIN run UpdateTxObjectAt has to follow, so that the answer
// appears or goes away.
void CSendEngine::SetSlotCyclic(int index, bool on)
{
    TableLock lock(*core_);
    if (validIndex(index, core_->slotCount))
        core_->slots[static_cast<std::size_t>(index)].cyclicOn = on;
}

void CSendEngine::SetSlotBatch(int index, bool on)
{
    TableLock lock(*core_);
    if (validIndex(index, core_->slotCount))
        core_->slots[static_cast<std::size_t>(index)].batchOn = on;
}

// Takes over the row's settings and, on LIN, passes on what the interface has to know. The on and
// off flags are not part of it.
void CSendEngine::SyncSlot(int index, const SlotSettings& settings)
{
    EngineCore& core = *core_;
    bool changed = false;
    bool counterSwitched = false;
    {
        TableLock lock(core);
        if (!validIndex(index, core.slotCount))
            return;
        SendSlot& slot = core.slots[static_cast<std::size_t>(index)];
        // Without an open handle there is no answer to compare with, and CreateTxObjects will use
        // the new frame anyway.
        if (core.lin && core.txObjectHandle != VYLAN_NO_HANDLE && slot.cyclicOn) {
            const CMSG_X& now = settings.frame;
            changed = now.id != slot.frame.id || now.len != slot.frame.len;
            const int compared = (now.len & VYLAN_LEN_RTR) ? 0 : std::min(now.len & VYLAN_LEN_DLC_MASK, 8);
            for (int i = 0; !changed && i < compared; ++i)
                changed = now.data[i] != slot.frame.data[i];
        }
        slot.frame = settings.frame;
        slot.frame.timestamp = 0;
        if (settings.cycleMs != slot.cycleMs) {
            slot.cycleMs = settings.cycleMs;
            // A new cycle starts at a random point, with a countdown from 1 to cycleMs + 1. For
            // 100 ms the lowest random value gives 1 and the highest 101. The product needs 64
            // bits.
            if (slot.cycleMs)
                slot.countdownMs = static_cast<std::uint32_t>(
                    static_cast<std::uint64_t>(nextSpread()) * slot.cycleMs / 4294967295ull + 1);
        }
        // Only a change between no counter and some counter matters here, because that decides
        // about the identifier region.
        counterSwitched = (slot.counterFlags != 0) != (settings.counterFlags != 0);
        slot.counterFlags = settings.counterFlags;
        if (settings.resetCounter)
            slot.counter = core.CounterStart();
    }
    // Called after the lock is released, as UpdateTxObjectAt locks by itself. With a counter that
    // stays on, new data wait for the next answer, when the responder copies the whole slot frame.
    if (core.lin && (changed || counterSwitched))
        UpdateTxObjectAt(index, (changed && settings.counterFlags == 0) || counterSwitched, counterSwitched);
}

// Gives a copy made under the lock, or an empty state for an index outside the table.
SlotState CSendEngine::Slot(int index) const
{
    TableLock lock(*core_);
    if (!validIndex(index, core_->slotCount))
        return {};
    return core_->slots[static_cast<std::size_t>(index)];
}

}  // namespace sendengine
