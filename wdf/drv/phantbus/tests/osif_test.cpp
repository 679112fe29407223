/*
 * Checks the system layer beneath the driver core: masked trace output, bounded formatting, worker
 * threads, one-shot timers and zero-filled memory. The thread and timer tests hand the layer a
 * function and a pointer to a local record; the function counts or marks its run there in an
 * atomic and sets events that the test waits for. Those waits have a time limit, so a lost wake or
 * timer fails the test instead of hanging it. The trace mask is shared by the whole process, so
 * the tests that print set it first and set it again afterwards.
 */
#include "phantbus/osif.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using namespace phantbus;
using namespace std::chrono_literals;

namespace {

// Prints one line at each of four levels under the given mask and returns what reached stderr. The
// former mask is put back, so the calls do not influence each other.
std::string traceOutput(uint32_t mask)
{
    const uint32_t saved = osif_trace_mask();
    osif_set_trace_mask(mask);
    testing::internal::CaptureStderr();
    osif_dbg_print(OSIF_TRACE_INIT, "init line\n");
    osif_dbg_print(OSIF_TRACE_BANNER, "banner line\n");
    osif_dbg_print(OSIF_TRACE_ERROR, "error line %d\n", 32);
    osif_dbg_print(OSIF_TRACE_LAYER, "layer line\n");
    osif_set_trace_mask(saved);
    return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(OsifTrace, MaskSelectsLevelsOnItsLowByte)
{
    EXPECT_EQ(traceOutput(0x20), "error line 32\n");
    // The low byte of 0x100000 is 0, so no level passes, although the mask itself is not 0.
    EXPECT_EQ(traceOutput(0x100000), "");
    // The layer line stays out even with every bit set, because a level outside the low byte
    // cannot be selected.
    EXPECT_EQ(traceOutput(0xFFFFFFFF), "init line\nbanner line\nerror line 32\n");
    EXPECT_EQ(traceOutput(0), "");
}

TEST(OsifTrace, LongLinesAreCut)
{
    osif_set_trace_mask(OSIF_TRACE_ERROR);
    testing::internal::CaptureStderr();
    const int printed = osif_dbg_print(OSIF_TRACE_ERROR, "%s", std::string(400, 'x').c_str());
    const std::string output = testing::internal::GetCapturedStderr();
    osif_set_trace_mask(0);
    // The return value counts the characters left after the cut, not the 400 that were asked for.
    EXPECT_EQ(printed, 255);
    EXPECT_EQ(output, std::string(255, 'x'));
}

TEST(OsifTrace, BoundedFormatting)
{
    char buffer[8];
    EXPECT_EQ(osif_snprintf(buffer, sizeof buffer, "%d", 1234), STATUS_SUCCESS);
    EXPECT_STREQ(buffer, "1234");
    EXPECT_EQ(osif_snprintf(buffer, sizeof buffer, "%s", "longer than eight"), STATUS_BUFFER_OVERFLOW);
    // Seven characters and the terminating zero fill the 8 bytes: the cut text is still a proper
    // string, and the status tells that something is missing.
    EXPECT_STREQ(buffer, "longer ");
    // A size of 0 leaves no room even for the terminating zero, and 0x80000000 is more than a
    // signed 32-bit length can hold; both are refused as parameters.
    EXPECT_EQ(osif_snprintf(buffer, 0, "x"), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(osif_snprintf(buffer, 0x80000000u, "x"), STATUS_INVALID_PARAMETER);
}

namespace {

struct Worker {
    OSIF_DPC_CONTEXT record;
    std::atomic<int> runs{0};
    OsifEvent ran;

    static void body(void* self)
    {
        auto* worker = static_cast<Worker*>(self);
        ++worker->runs;
        // Set after the count, so a test that saw the event also sees the run in runs.
        worker->ran.set();
    }
};

}  // namespace

TEST(OsifThread, WakeRunsTheFunctionAndStopEndsAWaitingThread)
{
    Worker worker;
    EXPECT_EQ(osif_thread_wake(worker.record), STATUS_UNSUCCESSFUL);  // no thread yet
    ASSERT_EQ(osif_thread_create(worker.record, Worker::body, &worker), STATUS_SUCCESS);
    // Creating the thread does not run the function; only a wake does.
    EXPECT_EQ(worker.runs, 0);

    EXPECT_EQ(osif_thread_wake(worker.record), STATUS_SUCCESS);
    ASSERT_TRUE(worker.ran.waitFor(5s));
    EXPECT_EQ(worker.runs, 1);

    // The thread now waits for its next wake; stopping returns after it ended.
    EXPECT_EQ(osif_thread_stop(worker.record), STATUS_SUCCESS);
    // The stop has joined the thread, which puts the record back to where it was before the
    // create: a wake fails again.
    EXPECT_FALSE(worker.record.thread.joinable());
    EXPECT_EQ(osif_thread_wake(worker.record), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(osif_thread_stop(worker.record), STATUS_SUCCESS);  // nothing left to stop
    EXPECT_EQ(worker.runs, 1);
}

TEST(OsifThread, WakesDuringARunAreKept)
{
    // The two events hold the first run open: inside tells the test that the run has begun, and
    // release lets it end.
    struct Slow {
        OSIF_DPC_CONTEXT record;
        std::atomic<int> runs{0};
        OsifEvent inside;
        OsifEvent release;
    } slow;
    auto body = [](void* self) {
        auto* s = static_cast<Slow*>(self);
        // Only the first run blocks, so the second can finish without another release.
        if (++s->runs == 1) {
            s->inside.set();
            s->release.wait();
        }
    };
    ASSERT_EQ(osif_thread_create(slow.record, body, &slow), STATUS_SUCCESS);
    osif_thread_wake(slow.record);
    ASSERT_TRUE(slow.inside.waitFor(5s));
    osif_thread_wake(slow.record);  // arrives while the first run is still busy
    slow.release.set();
    // Polls for at most 500 x 10 ms = 5 s, because the second run sets no event.
    for (int i = 0; i < 500 && slow.runs < 2; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(slow.runs, 2);
    // The thread works on the local slow, so it must have ended before the test returns.
    osif_thread_stop(slow.record);
}

namespace {

struct Counted {
    OsifTimer timer;
    std::atomic<int> fired{0};
    OsifEvent firedEvent;

    static void callback(void* self)
    {
        auto* counted = static_cast<Counted*>(self);
        ++counted->fired;
        counted->firedEvent.set();
    }
};

}  // namespace

TEST(OsifTimer, FiresOnceAfterItsTime)
{
    Counted counted;
    ASSERT_EQ(osif_timer_create(counted.timer, Counted::callback, &counted), STATUS_SUCCESS);
    // Taken before the timer is set, so the measured time cannot come out shorter than the timer's
    // own.
    const auto start = std::chrono::steady_clock::now();
    osif_timer_set(counted.timer, 30);
    ASSERT_TRUE(counted.firedEvent.waitFor(5s));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
    // Longer than the 30 ms period, so a timer that repeated would have fired a second time by
    // now.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(counted.fired, 1);
}

TEST(OsifTimer, SetZeroStopsAndDoesNothingWhenIdle)
{
    Counted counted;
    osif_timer_create(counted.timer, Counted::callback, &counted);
    EXPECT_EQ(osif_timer_set(counted.timer, 0), STATUS_SUCCESS);  // idle: no effect
    osif_timer_set(counted.timer, 20);
    EXPECT_EQ(osif_timer_set(counted.timer, 0), STATUS_SUCCESS);
    // Waits four times the 20 ms of the stopped timer before taking silence as proof.
    EXPECT_FALSE(counted.firedEvent.waitFor(80ms));
    EXPECT_EQ(counted.fired, 0);

    // A new start replaces a running one.
    osif_timer_set(counted.timer, 5000);
    // If the 5000 ms start were still in force, the wait of 2 s below would run out.
    osif_timer_set(counted.timer, 10);
    EXPECT_TRUE(counted.firedEvent.waitFor(2s));
}

// The core's pattern: the callback takes the net mutex; the closer releases
// that mutex before it cancels, and the cancel waits for the callback.
TEST(OsifTimer, CancelWaitsForARunningCallbackThatWantsTheMutex)
{
    struct Guarded {
        OsifTimer timer;
        OsifFastMutex mutex;
        OsifEvent entered;
        std::atomic<bool> finished{false};
    } guarded;
    auto callback = [](void* self) {
        auto* g = static_cast<Guarded*>(self);
        g->entered.set();
        std::lock_guard lock(g->mutex);
        g->finished = true;
    };
    osif_timer_create(guarded.timer, callback, &guarded);
    guarded.mutex.lock();
    osif_timer_set(guarded.timer, 1);
    // Makes sure that the cancel below meets a callback already under way, not a timer that has
    // yet to fire.
    ASSERT_TRUE(guarded.entered.waitFor(5s));  // the callback now waits for the mutex
    // Needed before the cancel: with the mutex still held, the cancel would wait for the callback
    // and the callback for the mutex, and neither would end.
    guarded.mutex.unlock();
    osif_timer_cancel(guarded.timer);
    EXPECT_TRUE(guarded.finished);
    // Can be taken only if the callback has given the mutex back.
    guarded.mutex.lock();
    guarded.mutex.unlock();
}

TEST(OsifTimer, ACallbackMayRestartOrCancelItsOwnTimer)
{
    struct Repeating {
        OsifTimer timer;
        std::atomic<int> fired{0};
        OsifEvent third;
    } repeating;
    auto callback = [](void* self) {
        auto* r = static_cast<Repeating*>(self);
        if (++r->fired < 3) {
            osif_timer_set(r->timer, 5);
        } else {
            // A cancel normally waits for a running callback; called from that callback it must
            // not, or it would wait for itself.
            osif_timer_cancel(r->timer);
            r->third.set();
        }
    };
    osif_timer_create(repeating.timer, callback, &repeating);
    osif_timer_set(repeating.timer, 5);
    ASSERT_TRUE(repeating.third.waitFor(5s));
    // Six periods of 5 ms, enough for a fourth run to show if the cancel had not held.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(repeating.fired, 3);
}

TEST(OsifMemory, ZeroFilledAllocations)
{
    auto* bytes = static_cast<unsigned char*>(osif_alloc(64));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(bytes[i], 0);
    osif_free(bytes);
    EXPECT_EQ(osif_perf_frequency(), 10'000'000);
    EXPECT_GT(osif_perf_counter(), 0);
}
