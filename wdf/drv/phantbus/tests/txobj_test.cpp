// Transmit objects: automatic answers, schedules with counters, and the
// rules of the scheduler, driven through the transmit-object requests on a
// clock the test moves period by period.

#include "test_requests.h"

#include "nucleus_internal.h"
#include "phantbus/osif.h"

#include <gtest/gtest.h>

#include <map>

using namespace phantbus;
using namespace phantbus::test;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kAll11Bit = 0x7FF;
// 29-bit, taken only by the receiver, so no other handle sees it.
constexpr uint32_t kMarker = 0x2ABCDEF0;

TxScheduleRecord schedule(uint32_t id, uint32_t flags, uint64_t start, uint64_t period, uint32_t counterStart = 0,
                          uint32_t counterEnd = 0)
{
    return {id, flags, start, period, counterStart, counterEnd};
}

std::vector<uint32_t> idsOf(const std::vector<CMSG_T>& frames)
{
    std::vector<uint32_t> ids;
    for (const CMSG_T& f : frames)
        ids.push_back(uint32_t(f.id));
    return ids;
}

std::vector<CMSG_T> framesWithId(const std::vector<CMSG_T>& frames, uint32_t id)
{
    std::vector<CMSG_T> found;
    for (const CMSG_T& f : frames) {
        if (uint32_t(f.id) == id)
            found.push_back(f);
    }
    return found;
}

class TxObjectTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(net.setBitrate(2), STATUS_SUCCESS);
        ASSERT_EQ(receiver.enable(0, kAll11Bit), STATUS_SUCCESS);
        ASSERT_EQ(receiver.enable(kMarker), STATUS_SUCCESS);
    }

    // Frames that the handles sent themselves.
    std::vector<CMSG_T> received(size_t count) { return collect(receiver, count, 5s); }
    // Everything the net sent to the receiver until now.
    std::vector<CMSG_T> arrivedSoFar() { return arrivedBeforeMarker(marker, receiver, kMarker); }
    // Moves the clock on by count periods, one at a time, and returns what
    // was sent meanwhile.
    std::vector<CMSG_T> runPeriods(uint64_t period, int count)
    {
        std::vector<CMSG_T> sent;
        for (int i = 0; i < count; ++i) {
            clock.moveTo(clock.now() + int64_t(period));
            for (const CMSG_T& f : arrivedSoFar())
                sent.push_back(f);
        }
        return sent;
    }

    const uint64_t frequency = uint64_t(osif_perf_frequency());
    ManualClock clock;
    TestNet net;
    TestHandle owner{net, 0};
    TestHandle marker{net, 0};
    TestHandle receiver{net, 0, 64, QUEUE_SIZE_MAX};
};

}  // namespace

TEST_F(TxObjectTest, CountersStepThroughTheirCycle)
{
    ASSERT_EQ(
        owner.txObjects(TX_OBJ_CREATE, std::vector{frame(0x10, {0xAA, 0xAA, 0xAA, 0xAA}),
                                                   frame(0x20, {0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB})}),
        STATUS_SUCCESS);
    const uint64_t period = frequency / 500;  // 2 ms
    // An 8-bit up counter in byte 2 from 0 to 3; a 16-bit down counter from
    // 10 to 0 whose position 5 rounds down to bytes 4-5.
    ASSERT_EQ(
        owner.txObjects(TX_OBJ_SCHEDULE,
                        std::vector{schedule(0x10, schedCounterFlags(SCHED_COUNTER_UP8, 2), 0, period, 0, 3),
                                    schedule(0x20, schedCounterFlags(SCHED_COUNTER_DOWN16, 5), 0, period, 10, 0)}),
        STATUS_SUCCESS);
    ASSERT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_START), STATUS_SUCCESS);
    const std::vector<CMSG_T> frames = runPeriods(period, 13);

    std::vector<int> up;
    for (const CMSG_T& f : framesWithId(frames, 0x10)) {
        EXPECT_EQ(f.len, 4);
        EXPECT_EQ(f.data[0], 0xAA);
        EXPECT_EQ(f.data[3], 0xAA);
        up.push_back(f.data[2]);
    }
    std::vector<int> down;
    for (const CMSG_T& f : framesWithId(frames, 0x20)) {
        EXPECT_EQ(f.data[3], 0xBB);
        EXPECT_EQ(f.data[6], 0xBB);
        down.push_back(f.data[4] | f.data[5] << 8);
    }
    ASSERT_GE(up.size(), 12u);
    ASSERT_GE(down.size(), 13u);
    up.resize(12);
    down.resize(13);
    EXPECT_EQ(up, (std::vector{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}));
    EXPECT_EQ(down, (std::vector{10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 10, 9}));

    // New data leaves the counter alone.
    ASSERT_EQ(owner.txObjects(TX_OBJ_UPDATE, std::vector{frame(0x10, {0x77, 0x77, 0x77, 0x77, 0x77})}), STATUS_SUCCESS);
    const std::vector<CMSG_T> updated = framesWithId(runPeriods(period, 1), 0x10);
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].data[0], 0x77);
    EXPECT_EQ(updated[0].len, 5);
    EXPECT_EQ(updated[0].data[3], 0x77);
    EXPECT_LE(updated[0].data[2], 3);
    EXPECT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_STOP), STATUS_SUCCESS);
}

TEST_F(TxObjectTest, ScheduleOnceAndSuspend)
{
    ASSERT_EQ(owner.txObjects(TX_OBJ_CREATE, std::vector{frame(0x30, {1}), frame(0x31, {2})}), STATUS_SUCCESS);
    const uint64_t period = frequency / 500;
    ASSERT_EQ(owner.txObjects(TX_OBJ_SCHEDULE, std::vector{schedule(0x30, 0, period, 0), schedule(0x31, 0, 0, period)}),
              STATUS_SUCCESS);
    ASSERT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_START), STATUS_SUCCESS);
    std::vector<CMSG_T> frames = runPeriods(period, 10);
    EXPECT_EQ(framesWithId(frames, 0x30).size(), 1u);  // period 0: once
    EXPECT_GE(framesWithId(frames, 0x31).size(), 10u);

    // While the scheduler runs, a schedule record only suspends or resumes.
    ASSERT_EQ(owner.txObjects(TX_OBJ_SCHEDULE, std::vector{schedule(0x31, SCHED_FLAG_SUSPENDED, 0, 1)}),
              STATUS_SUCCESS);
    arrivedSoFar();
    EXPECT_TRUE(runPeriods(period, 10).empty());
    ASSERT_EQ(owner.txObjects(TX_OBJ_SCHEDULE, std::vector{schedule(0x31, 0, 0, 1)}), STATUS_SUCCESS);
    frames = runPeriods(period, 5);
    EXPECT_GE(frames.size(), 5u);
    EXPECT_EQ(idsOf(frames), std::vector<uint32_t>(frames.size(), 0x31));

    // Stopping ends it; a new start needs new schedules.
    ASSERT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_STOP), STATUS_SUCCESS);
    ASSERT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_START), STATUS_SUCCESS);
    arrivedSoFar();
    EXPECT_TRUE(runPeriods(period, 10).empty());
    EXPECT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_STOP), STATUS_SUCCESS);
}

TEST_F(TxObjectTest, SchedulerRules)
{
    TestHandle other(net, 0);
    ASSERT_EQ(owner.txObjects(TX_OBJ_CREATE, std::vector{frame(0x40, {1}), frame(0x41, {}, VYLAN_LEN_RTR)}),
              STATUS_SUCCESS);
    ASSERT_EQ(other.txObjects(TX_OBJ_CREATE, std::vector{frame(0x42, {2})}), STATUS_SUCCESS);

    // The shortest period is 1/32768 of a second.
    const uint64_t shortest = frequency >> 15;
    const uint64_t later = frequency * 3600;  // nothing goes out during the test
    EXPECT_EQ(owner.txObjects(TX_OBJ_SCHEDULE, std::vector{schedule(0x40, 0, later, shortest - 1)}),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(owner.txObjects(TX_OBJ_SCHEDULE, std::vector{schedule(0x40, 0, later, shortest)}), STATUS_SUCCESS);
    EXPECT_EQ(owner.txObjects(TX_OBJ_SCHEDULE, std::vector{schedule(0x99, 0, later, shortest)}), VYLAN_ID_NOT_ENABLED);
    // A remote frame carries no counter.
    EXPECT_EQ(owner.txObjects(TX_OBJ_SCHEDULE,
                              std::vector{schedule(0x41, schedCounterFlags(SCHED_COUNTER_UP8, 0), later, shortest)}),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(owner.txObjects(TX_OBJ_SCHEDULE, std::vector{schedule(0x41, 0, later, shortest)}), STATUS_SUCCESS);

    ASSERT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_START), STATUS_SUCCESS);
    EXPECT_EQ(other.scheduler(TX_OBJ_SCHEDULE_START), VYLAN_CONTR_BUSY);
    EXPECT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_START), VYLAN_CONTR_BUSY);
    EXPECT_EQ(other.scheduler(TX_OBJ_SCHEDULE_STOP), STATUS_INVALID_PARAMETER);
    // An object without a schedule gets none while the scheduler runs.
    EXPECT_EQ(other.txObjects(TX_OBJ_SCHEDULE, std::vector{schedule(0x42, 0, 0, shortest)}), VYLAN_CONTR_BUSY);
    EXPECT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_STOP), STATUS_SUCCESS);
    EXPECT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_STOP), STATUS_INVALID_PARAMETER);

    // A power-down stops the scheduler of whichever handle runs it.
    const uint64_t period = frequency / 500;
    ASSERT_EQ(other.txObjects(TX_OBJ_SCHEDULE, std::vector{schedule(0x42, 0, 0, period)}), STATUS_SUCCESS);
    ASSERT_EQ(other.scheduler(TX_OBJ_SCHEDULE_START), STATUS_SUCCESS);
    EXPECT_FALSE(runPeriods(period, 2).empty());
    {
        std::lock_guard guard(net.descriptor().mutex);
        nuc_scheduler_stop(net.node());
    }
    arrivedSoFar();
    EXPECT_TRUE(runPeriods(period, 10).empty());
    EXPECT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_START), STATUS_SUCCESS);
}

// A schedule whose absolute start lies at the beginning of time: the
// first processing sends one burst (as many frames as may be on their way
// at once) and steps past the rest at once, instead of walking millions of
// missed periods with the net locked.
TEST_F(TxObjectTest, AScheduleThatStartedLongAgoCatchesUpAtOnce)
{
    ASSERT_EQ(owner.txObjects(TX_OBJ_CREATE, std::vector{frame(0x50, {0, 0, 0, 0, 0xEE})}), STATUS_SUCCESS);
    const uint64_t period = frequency >> 15;
    ASSERT_EQ(owner.txObjects(TX_OBJ_SCHEDULE,
                              std::vector{schedule(0x50, SCHED_FLAG_ABSOLUTE | schedCounterFlags(SCHED_COUNTER_UP32, 0),
                                                   1, period, 0, 0xFFFFFFFF)}),
              STATUS_SUCCESS);
    ASSERT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_START), STATUS_SUCCESS);

    const std::vector<CMSG_T> burst = arrivedSoFar();
    const auto counterOf = [](const CMSG_T& f) {
        uint32_t counter;
        std::memcpy(&counter, f.data, sizeof counter);
        return counter;
    };
    ASSERT_EQ(burst.size(), OBJ_MAX_IN_FLIGHT);
    for (uint32_t i = 0; i < OBJ_MAX_IN_FLIGHT; ++i)
        EXPECT_EQ(counterOf(burst[i]), i);

    // Then, at each processing (the net's timer counts whole milliseconds),
    // the frames of every period due since the one before: a frame's
    // counter is the number of its period, and the periods missed before
    // the burst are never sent.
    uint32_t expected = uint32_t((uint64_t(clock.now()) - 1) / period + 1);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const std::vector<CMSG_T> frames = runPeriods(frequency / 1000, 1);
        ASSERT_FALSE(frames.empty());
        for (const CMSG_T& f : frames) {
            EXPECT_EQ(counterOf(f), expected++);
            EXPECT_EQ(f.data[4], 0xEE);
        }
        EXPECT_EQ(expected - 1, uint32_t((uint64_t(clock.now()) - 1) / period));
    }
    ASSERT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_STOP), STATUS_SUCCESS);
}

// The same, deterministic: the due-time processing runs at a moment 10^15
// periods after the start. Walking the periods one by one would not end.
TEST_F(TxObjectTest, ProcessingFarBehindTheScheduleTakesOneBurst)
{
    ASSERT_EQ(owner.txObjects(TX_OBJ_CREATE, std::vector{frame(0x51, {0, 0, 0, 0})}), STATUS_SUCCESS);
    const uint64_t period = frequency >> 15;
    const uint64_t start = uint64_t(osif_perf_counter()) + frequency * 3600;  // no timer reaches it
    ASSERT_EQ(owner.txObjects(TX_OBJ_SCHEDULE,
                              std::vector{schedule(0x51, SCHED_FLAG_ABSOLUTE | schedCounterFlags(SCHED_COUNTER_UP32, 0),
                                                   start, period, 0, 0xFFFFFFFF)}),
              STATUS_SUCCESS);
    ASSERT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_START), STATUS_SUCCESS);
    const auto processAt = [this](uint64_t now) {
        std::lock_guard guard(net.descriptor().mutex);
        nuc_timed_process(net.node(), now);
    };
    const auto counterOf = [](const CMSG_T& f) {
        uint32_t counter;
        std::memcpy(&counter, f.data, sizeof counter);
        return counter;
    };

    constexpr uint64_t kLate = 1'000'000'000'000'000;
    processAt(start + kLate * period);
    const std::vector<CMSG_T> burst = received(OBJ_MAX_IN_FLIGHT);
    ASSERT_EQ(burst.size(), OBJ_MAX_IN_FLIGHT);
    for (uint32_t i = 0; i < OBJ_MAX_IN_FLIGHT; ++i)
        EXPECT_EQ(counterOf(burst[i]), i);
    EXPECT_TRUE(arrivedSoFar().empty());

    // Periods 64 to 10^15 were skipped; the next one is due right after.
    processAt(start + (kLate + 1) * period - 1);
    EXPECT_TRUE(arrivedSoFar().empty());
    processAt(start + (kLate + 1) * period);
    const std::vector<CMSG_T> next = received(1);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(counterOf(next[0]), uint32_t(kLate + 1));
    EXPECT_TRUE(arrivedSoFar().empty());
}

TEST_F(TxObjectTest, AutomaticAnswers)
{
    TestHandle asker(net, 0);
    ASSERT_EQ(owner.enable(0, kAll11Bit), STATUS_SUCCESS);
    ASSERT_EQ(asker.enable(0, kAll11Bit), STATUS_SUCCESS);
    ASSERT_EQ(owner.txObjects(TX_OBJ_CREATE, std::vector{frame(0x60, {1, 2, 3}), frame(0x61, {}, VYLAN_LEN_RTR | 2)}),
              STATUS_SUCCESS);
    EXPECT_EQ(owner.txObjects(TX_OBJ_AUTOANSWER_ON, std::vector{frame(0x61)}), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(owner.txObjects(TX_OBJ_AUTOANSWER_ON, std::vector{frame(0x62)}), VYLAN_ID_NOT_ENABLED);
    ASSERT_EQ(owner.txObjects(TX_OBJ_AUTOANSWER_ON, std::vector{frame(0x60)}), STATUS_SUCCESS);

    const CMSG question = frame(0x60, {}, VYLAN_LEN_RTR | 3);
    ASSERT_EQ(asker.write(std::vector{question}).status, STATUS_SUCCESS);
    std::vector<CMSG_T> got = received(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].len, VYLAN_LEN_RTR | 3);
    EXPECT_EQ(got[1].len, 3);
    EXPECT_EQ(got[1].data[2], 3);
    EXPECT_EQ(idsOf(collect(asker, 1, 5s)), std::vector<uint32_t>{0x60});  // the answer
    // Its owner sees neither the question nor, without local echo, the answer.
    EXPECT_TRUE(owner.take<CMSG>(4).records<CMSG>().empty());

    // A frame the owner sends with the identifier gives the object new data;
    // so does an update, but only with the same kind of frame.
    ASSERT_EQ(owner.write(std::vector{frame(0x60, {7, 8})}).status, STATUS_SUCCESS);
    ASSERT_EQ(asker.write(std::vector{question}).status, STATUS_SUCCESS);
    got = received(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].len, 2);
    EXPECT_EQ(got[2].data[1], 8);
    EXPECT_EQ(owner.txObjects(TX_OBJ_UPDATE, std::vector{frame(0x60, {}, VYLAN_LEN_RTR)}), STATUS_INVALID_PARAMETER);
    ASSERT_EQ(owner.txObjects(TX_OBJ_UPDATE, std::vector{frame(0x60, {4, 5, 6, 7})}), STATUS_SUCCESS);
    ASSERT_EQ(asker.write(std::vector{question}).status, STATUS_SUCCESS);
    got = received(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].len, 4);
    EXPECT_EQ(got[1].data[3], 7);

    // The owner's own question goes unanswered.
    ASSERT_EQ(owner.write(std::vector{question}).status, STATUS_SUCCESS);
    EXPECT_EQ(received(1).size(), 1u);
    EXPECT_TRUE(arrivedSoFar().empty());

    ASSERT_EQ(owner.txObjects(TX_OBJ_AUTOANSWER_OFF, std::vector{frame(0x60)}), STATUS_SUCCESS);
    asker.flush();
    ASSERT_EQ(asker.write(std::vector{question}).status, STATUS_SUCCESS);
    EXPECT_EQ(received(1).size(), 1u);  // the question only
    EXPECT_TRUE(arrivedSoFar().empty());
    EXPECT_TRUE(asker.take<CMSG>(4).records<CMSG>().empty());

    // With local echo the owner gets the question, and its answer unmarked.
    TestHandle echoing(net, VYLAN_MODE_LOCAL_ECHO);
    ASSERT_EQ(echoing.enable(0, kAll11Bit), STATUS_SUCCESS);
    ASSERT_EQ(echoing.txObjects(TX_OBJ_CREATE, std::vector{frame(0x63, {9})}), STATUS_SUCCESS);
    ASSERT_EQ(echoing.txObjects(TX_OBJ_AUTOANSWER_ON, std::vector{frame(0x63)}), STATUS_SUCCESS);
    ASSERT_EQ(asker.write(std::vector{frame(0x63, {}, VYLAN_LEN_RTR | 1)}).status, STATUS_SUCCESS);
    const auto echoed = collect(echoing, 2, 5s);
    ASSERT_EQ(echoed.size(), 2u);
    EXPECT_EQ(echoed[0].len, VYLAN_LEN_RTR | 1);
    EXPECT_EQ(echoed[1].len, 1);
    EXPECT_EQ(echoed[1].data[0], 9);
}

TEST_F(TxObjectTest, CreateAndDestroy)
{
    TestHandle other(net, 0);
    ASSERT_EQ(owner.txObjects(TX_OBJ_CREATE, std::vector{frame(0x70)}), STATUS_SUCCESS);
    EXPECT_EQ(owner.txObjects(TX_OBJ_CREATE, std::vector{frame(0x70)}), VYLAN_ID_ALREADY_ENABLED);
    EXPECT_EQ(other.txObjects(TX_OBJ_CREATE, std::vector{frame(0x70)}), VYLAN_ID_ALREADY_ENABLED);
    // A failing record stops the request; the records before it stay.
    EXPECT_EQ(owner.txObjects(TX_OBJ_CREATE, std::vector{frame(0x71), frame(0x70), frame(0x72)}),
              VYLAN_ID_ALREADY_ENABLED);
    EXPECT_EQ(other.txObjects(TX_OBJ_CREATE, std::vector{frame(0x71)}), VYLAN_ID_ALREADY_ENABLED);
    EXPECT_EQ(other.txObjects(TX_OBJ_CREATE, std::vector{frame(0x72)}), STATUS_SUCCESS);

    EXPECT_EQ(owner.txObjects(TX_OBJ_CREATE, std::vector{frame(0x73, {}, VYLAN_LEN_ERROR_RECORD)}),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(owner.txObjects(TX_OBJ_CREATE, std::vector{frame(0x800)}), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(owner.txObjects(TX_OBJ_CREATE, std::vector<CMSG>{}), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(owner.txObjects(9, std::vector{frame(0x74)}), STATUS_INVALID_PARAMETER);

    EXPECT_EQ(other.txObjects(TX_OBJ_DESTROY, std::vector{frame(0x70)}), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(owner.txObjects(TX_OBJ_DESTROY, std::vector{frame(0x70)}), STATUS_SUCCESS);
    EXPECT_EQ(owner.txObjects(TX_OBJ_DESTROY, std::vector{frame(0x70)}), VYLAN_ID_NOT_ENABLED);
    EXPECT_EQ(other.txObjects(TX_OBJ_CREATE, std::vector{frame(0x70)}), STATUS_SUCCESS);

    // CAN FD objects in CMSG_X records; a handle without CAN FD makes them classic.
    ASSERT_EQ(owner.txObjects(TX_OBJ_CREATE, std::vector{fdFrame(0x75, 15, 0x12)}), STATUS_SUCCESS);
    ASSERT_EQ(owner.txObjects(TX_OBJ_AUTOANSWER_ON, std::vector{frame(0x75)}), STATUS_SUCCESS);
    ASSERT_EQ(other.write(std::vector{frame(0x75, {}, VYLAN_LEN_RTR)}).status, STATUS_SUCCESS);
    const auto got = received(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].len, 15);

    // The objects of a closed handle are gone.
    EXPECT_EQ(owner.close(), STATUS_SUCCESS);
    EXPECT_EQ(other.txObjects(TX_OBJ_CREATE, std::vector{frame(0x71)}), STATUS_SUCCESS);
    EXPECT_EQ(owner.txObjects(TX_OBJ_CREATE, std::vector{frame(0x76)}), STATUS_INVALID_HANDLE);
}
