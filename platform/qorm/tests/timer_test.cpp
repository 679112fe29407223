/*
 * Checks the timer service: one-shot and periodic firing, refused arguments, and what deleting a
 * timer promises about its callback. The tests arm timers whose callback argument points at a
 * small record, then watch that record from the test thread. Callbacks run on another thread, so
 * what they share with the test is atomic or ordered by a mutex or an atomic flag. Deletion is
 * tried from outside while callbacks run, from inside the callback itself, and under a mutex the
 * callback is waiting for.
 */
#include "qorm/qorm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One millisecond in nanoseconds, the unit of the timer specs.
constexpr uint64_t kMs = 1'000'000;

// Polls the condition about every millisecond and gives up after the limit, so a timer that does
// not fire fails the test instead of hanging it.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct Counter {
    std::atomic<int> calls{0};
    std::atomic<QormTimer> lastTimer{QORM_NO_TIMER};
    std::atomic<bool> onCallerThread{false};
    std::thread::id caller = std::this_thread::get_id();
};

void count(QormTimer timer, void* argument)
{
    auto* counter = static_cast<Counter*>(argument);
    counter->lastTimer = timer;
    if (std::this_thread::get_id() == counter->caller)
        counter->onCallerThread = true;
    // The count is raised last, so a test that sees it above 0 also sees the timer and the thread
    // flag stored before it.
    ++counter->calls;
}

TEST(QormTimer, OneShotFiresOnceOnALibraryThreadWithTimerAndArgument)
{
    Counter counter;
    QormTimer timer = qormTimerCreate(count, &counter);
    ASSERT_NE(timer, QORM_NO_TIMER);
    QormTimerSpec timing{5 * kMs, 0};
    ASSERT_EQ(qormTimerSet(timer, 0, &timing, nullptr), 0);
    ASSERT_TRUE(waitFor([&] { return counter.calls > 0; }));
    // The extra time lets an unwanted second call show up.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.lastTimer, timer);
    EXPECT_FALSE(counter.onCallerThread);
    EXPECT_EQ(qormTimerDelete(timer), 0);
}

TEST(QormTimer, PeriodicFiresRepeatedlyUntilDisarmed)
{
    Counter counter;
    QormTimer timer = qormTimerCreate(count, &counter);
    QormTimerSpec timing{1 * kMs, 2 * kMs};
    ASSERT_EQ(qormTimerSet(timer, 0, &timing, nullptr), 0);
    ASSERT_TRUE(waitFor([&] { return counter.calls >= 5; }));

    QormTimerSpec disarm{0, 0};
    QormTimerSpec previous{};
    ASSERT_EQ(qormTimerSet(timer, 0, &disarm, &previous), 0);
    EXPECT_EQ(previous.reloadInterval, 2 * kMs);
    const int afterDisarm = counter.calls;
    std::this_thread::sleep_for(30ms);
    EXPECT_LE(counter.calls, afterDisarm + 1) << "only a callback already under way may finish";

    // Re-arming a disarmed timer works.
    timing = {1 * kMs, 0};
    const int beforeRearm = counter.calls;
    ASSERT_EQ(qormTimerSet(timer, 0, &timing, nullptr), 0);
    EXPECT_TRUE(waitFor([&] { return counter.calls > beforeRearm; }));
    EXPECT_EQ(qormTimerDelete(timer), 0);
}

TEST(QormTimer, BadArgumentsAreRefused)
{
    EXPECT_EQ(qormTimerCreate(nullptr, nullptr), QORM_NO_TIMER);
    Counter counter;
    QormTimer timer = qormTimerCreate(count, &counter);
    QormTimerSpec timing{kMs, 0};
    EXPECT_EQ(qormTimerSet(timer, 1, &timing, nullptr), -1);
    EXPECT_EQ(qormTimerSet(timer, 0, nullptr, nullptr), -1);
    EXPECT_EQ(qormTimerDelete(timer), 0);
    EXPECT_EQ(qormTimerSet(timer, 0, &timing, nullptr), -1) << "deleted timer accepted";
    EXPECT_EQ(qormTimerDelete(timer), -1);
    EXPECT_EQ(qormTimerDelete(QORM_NO_TIMER), -1);
}

// The record a callback works on; the test frees it as soon as the timer is
// deleted, so a late callback is a use after free that ASan reports too.
struct Guarded {
    // Set once qormTimerDelete has returned, so a callback that finds it true ran too late.
    std::atomic<bool> deleted{false};
    // Both pointers lead to counters of the test that all records share, so the totals span every
    // round.
    std::atomic<int>* calls;
    std::atomic<int>* lateCalls;
};

// Checks the flag on entry and again after the busy wait, which catches a callback that starts too
// late as well as one still running when the deletion returned.
void guardedCallback(QormTimer, void* argument)
{
    auto* record = static_cast<Guarded*>(argument);
    if (record->deleted)
        ++*record->lateCalls;
    ++*record->calls;
    // Stay a little, so that deletions meet running callbacks.
    const auto until = std::chrono::steady_clock::now() + 20us;
    while (std::chrono::steady_clock::now() < until) { }
    if (record->deleted)
        ++*record->lateCalls;
}

TEST(QormTimer, DeletedTimerNeverRunsItsCallbackAfterwards)
{
    constexpr int kTimers = 64;
    constexpr int kRounds = 60;
    std::atomic<int> calls{0};
    std::atomic<int> lateCalls{0};
    // The fixed seed repeats the same due times and pauses from run to run, though thread timing
    // still varies.
    std::mt19937 random(12345);
    std::uniform_int_distribution<uint64_t> dueNs(0, 2 * kMs);
    std::uniform_int_distribution<int> pauseUs(0, 2000);

    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<Guarded>> records;
        std::vector<QormTimer> timers;
        for (int i = 0; i < kTimers; ++i) {
            records.push_back(std::make_unique<Guarded>());
            records.back()->calls = &calls;
            records.back()->lateCalls = &lateCalls;
            QormTimer timer = qormTimerCreate(guardedCallback, records.back().get());
            ASSERT_NE(timer, QORM_NO_TIMER);
            // Every other timer is periodic, so it is due again and again.
            QormTimerSpec timing{dueNs(random), i % 2 ? 50'000u : 0u};
            ASSERT_EQ(qormTimerSet(timer, 0, &timing, nullptr), 0);
            timers.push_back(timer);
        }
        // Timers first fall due within 2 ms and this pause spans the same range, so deletions can
        // meet timers that are waiting, running or already fired.
        std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
        for (int i = 0; i < kTimers; ++i) {
            ASSERT_EQ(qormTimerDelete(timers[i]), 0);
            // The flag goes up only after the deletion has returned. Raised earlier, it would
            // count callbacks that are still allowed to run.
            records[i]->deleted = true;
            records[i].reset();
        }
    }
    EXPECT_EQ(lateCalls, 0);
    EXPECT_GT(calls, 0) << "no callback ran: the race was never exercised";
}

struct SelfDeleting {
    std::atomic<int> calls{0};
    // Starts at 1, which is neither of the results the tests expect from a deletion (0 and -1), so
    // the test can wait until the callback has stored one.
    std::atomic<int> deleteResult{1};
};

// Deletes the timer from inside its own callback on the third call. Waiting for the running
// callback to end would mean waiting for itself, so the deletion has to return without that wait.
void deleteOnThirdCall(QormTimer timer, void* argument)
{
    auto* state = static_cast<SelfDeleting*>(argument);
    if (++state->calls == 3)
        state->deleteResult = qormTimerDelete(timer);
}

TEST(QormTimer, CallbackMayDeleteItsOwnTimer)
{
    SelfDeleting state;
    QormTimer timer = qormTimerCreate(deleteOnThirdCall, &state);
    QormTimerSpec timing{kMs, kMs};
    ASSERT_EQ(qormTimerSet(timer, 0, &timing, nullptr), 0);
    ASSERT_TRUE(waitFor([&] { return state.deleteResult != 1; }));
    EXPECT_EQ(state.deleteResult, 0);
    // With a period of 1 ms, this leaves room for many more calls if the timer were still armed.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(state.calls, 3);
    EXPECT_EQ(qormTimerDelete(timer), -1) << "the timer outlived its own deletion";
}

// A callback that works under its owner's mutex, as the gateway plug-in's
// timeout timers do, while the owner deletes the timer under that mutex.
struct Owner {
    QormMutex mutex;
    std::atomic<bool> callbackEntered{false};
    std::atomic<bool> callbackDone{false};
    bool valid = true;  // guarded by mutex
    // Starts true, so the final check passes only if the callback really read the owner's change.
    bool sawValid = true;
};

void lockOwnerMutex(QormTimer, void* argument)
{
    auto* owner = static_cast<Owner*>(argument);
    // Raised before locking, because the callback cannot get past the next line while the test
    // holds the mutex.
    owner->callbackEntered = true;
    qormMutexLock(&owner->mutex);
    owner->sawValid = owner->valid;
    qormMutexUnlock(&owner->mutex);
    owner->callbackDone = true;
}

TEST(QormTimer, DeleteUnderTheMutexTheCallbackWaitsForDoesNotDeadlock)
{
    Owner owner;
    ASSERT_EQ(qormMutexInit(&owner.mutex), 0);
    QormTimer timer = qormTimerCreate(lockOwnerMutex, &owner);

    qormMutexLock(&owner.mutex);
    qormMutexLock(&owner.mutex);  // held recursively, as the plug-in does
    QormTimerSpec timing{0, kMs};
    ASSERT_EQ(qormTimerSet(timer, 0, &timing, nullptr), 0);
    ASSERT_TRUE(waitFor([&] { return owner.callbackEntered.load(); }));
    std::this_thread::sleep_for(5ms);  // let it block on the mutex

    // The callback cannot finish until this thread unlocks both levels, so a deletion that waited
    // for it would not return.
    EXPECT_EQ(qormTimerDelete(timer), 0);
    owner.valid = false;
    qormMutexUnlock(&owner.mutex);
    qormMutexUnlock(&owner.mutex);

    // The callback outlives the deletion here, so owner must stay alive until callbackDone is set.
    // That happens after the callback's unlock, so the mutex is free to be destroyed.
    ASSERT_TRUE(waitFor([&] { return owner.callbackDone.load(); }));
    EXPECT_FALSE(owner.sawValid) << "the callback ran before the owner released its mutex";
    EXPECT_EQ(qormMutexDestroy(&owner.mutex), 0);
}

}  // namespace
