#pragma once

#include "send_engine/send_engine.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace sendengine {

using std::chrono::milliseconds;

// An auto-reset event: Set wakes one wait, which clears it.
class AutoEvent {
public:
    void Set();
    void Reset();
    // True when the event was set within the timeout.
    bool Wait(milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool signalled_ = false;
};

// The engine keeps each slot as the state it hands out a copy of.
using SendSlot = SlotState;

// The state the engine shares with its workers; they keep it alive, so a
// worker that outlives a bounded shut-down touches nothing freed.
struct EngineCore {
    explicit EngineCore(const SendEntryPoints& entryPoints) : vylan(entryPoints) { }

    const SendEntryPoints vylan;

    std::atomic<bool> alive{true};
    std::atomic<bool> running{false};
    std::atomic<bool> batchActive{false};
    std::atomic<bool> pulsePending{false};
    std::atomic<bool> timed{false};
    std::atomic<bool> fd{false};
    std::atomic<bool> keepDarMark{false};
    std::atomic<bool> lin{false};
    std::atomic<std::uint64_t> timestampFrequency{0};
    std::atomic<std::uint32_t> linSpacingMs{0};
    std::atomic<std::int32_t> net{0};
    std::atomic<std::uint32_t> batchPeriodMs{0};
    std::atomic<std::uint32_t> effectiveBatchPeriodMs{0};

    // One lock per worker; a table change takes all three in this order.
    std::mutex secondLock;
    std::mutex batchLock;
    std::mutex cyclicLock;
    int slotCount = 0;
    std::array<SendSlot, kSlotCapacity> slots{};
    int batchCursor = -1;  // under batchLock: the slot the batch writer sent last
    // Every worker may step the same slot's counter, each under its own
    // lock: the step and the copy of a slot with a counter take its lock too.
    std::array<std::mutex, kSlotCapacity> slotLocks;

    // Run, batch and shut-down changes wake the workers through this.
    std::mutex stateMutex;
    std::condition_variable stateChanged;
    int exitedThreads = 0;

    AutoEvent tickEvent;
    // Ticks of the cyclic sender's timer not yet counted down; a late
    // sender catches up on them instead of losing them.
    std::atomic<std::uint32_t> pendingTicks{0};
    AutoEvent batchTimerEvent;
    AutoEvent batchWakeEvent;

    std::atomic<VYLAN_HANDLE> txObjectHandle{VYLAN_NO_HANDLE};
    std::atomic<VYLAN_HANDLE> responderHandle{VYLAN_NO_HANDLE};

    void NotifyState();
    // Waits until stop says so or the engine shuts down.
    template <typename Predicate>
    void WaitState(Predicate ready)
    {
        std::unique_lock lock(stateMutex);
        stateChanged.wait(lock, [&] { return !alive || ready(); });
    }
    // Sleeps, ending early when sending stops; false when it stopped.
    bool SleepWhileRunning(milliseconds duration);
    bool Sending() const { return alive && running; }
    void ThreadExited();

    std::uint64_t CounterStart() const { return lin ? 0 : ~std::uint64_t{0}; }
    bool ReadTimestamp(VYLAN_HANDLE handle, std::uint64_t& timestamp) const;
    void CloseHandle(VYLAN_HANDLE& handle) const;
    VYLAN_HANDLE Open(std::int32_t onNet, std::uint32_t flags, std::int32_t txQueue, std::int32_t rxQueue,
                      std::int32_t txTimeout) const;
};

// All three locks, in the workers' order.
class TableLock {
public:
    explicit TableLock(EngineCore& core)
        : second_(core.secondLock), batch_(core.batchLock), cyclic_(core.cyclicLock) { }

private:
    std::lock_guard<std::mutex> second_;
    std::lock_guard<std::mutex> batch_;
    std::lock_guard<std::mutex> cyclic_;
};

// A slot's frame as sent: bit 5 of the length byte only when kept.
inline std::uint8_t SentLength(std::uint8_t len, bool keepDarMark)
{
    return keepDarMark ? len : static_cast<std::uint8_t>(len & ~VYLAN_LEN_INTERACTION);
}

inline bool IsFdFrame(const CMSG_X& frame)
{
    return (frame.len & VYLAN_LEN_FD) != 0;
}

CMSG ToClassic(const CMSG_X& frame);
// A slot's frame as it goes out, its counter stepped first (the caller
// holds its worker's lock).
CMSG_X StepAndCopy(EngineCore& core, int index);

void RunCyclicSender(const std::shared_ptr<EngineCore>& core);
void RunContinuousWriter(const std::shared_ptr<EngineCore>& core);
void RunBatchWriter(const std::shared_ptr<EngineCore>& core);
void RunResponder(const std::shared_ptr<EngineCore>& core);

}  // namespace sendengine
