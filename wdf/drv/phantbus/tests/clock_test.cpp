// Transmit objects and the bus-load event on a clock the test moves: each
// is due exactly at its tick, not one before, also past 2^32 ticks.

#include "test_requests.h"

#include "phantbus/osif.h"

#include <gtest/gtest.h>

using namespace phantbus;
using namespace phantbus::test;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kAll11Bit = 0x7FF;
constexpr uint32_t kScheduled = 0x10;
constexpr uint32_t kMarker = 0x7F0;

TxScheduleRecord once(uint32_t id, uint64_t after)
{
    return {id, 0, after, 0, 0, 0};
}

class ClockTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(net.setBitrate(2), STATUS_SUCCESS);
        ASSERT_EQ(receiver.enable(0, kAll11Bit), STATUS_SUCCESS);
        ASSERT_EQ(owner.txObjects(TX_OBJ_CREATE, std::vector{frame(kScheduled, {0xAB})}), STATUS_SUCCESS);
    }

    std::vector<CMSG_T> arrivedSoFar() { return arrivedBeforeMarker(marker, receiver, kMarker); }

    const int64_t frequency = osif_perf_frequency();
    ManualClock clock{0};
    TestNet net;
    TestHandle owner{net, 0};
    TestHandle marker{net, 0};
    TestHandle receiver{net, 0, 64, QUEUE_SIZE_MAX};
};

// A schedule started at a tick sends its frame exactly delay ticks later.
TEST_F(ClockTest, ScheduledFrameGoesAtItsTickNotBefore)
{
    const int64_t delay = frequency / 20;  // 50 ms
    const int64_t starts[] = {1'000'000, (int64_t(1) << 32) - delay / 2, (int64_t(1) << 32) + 20 * delay};
    for (const int64_t start : starts) {
        SCOPED_TRACE(start);
        clock.moveTo(start);
        ASSERT_EQ(owner.txObjects(TX_OBJ_SCHEDULE, std::vector{once(kScheduled, uint64_t(delay))}), STATUS_SUCCESS);
        ASSERT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_START), STATUS_SUCCESS);

        clock.moveTo(start + delay - 1);
        EXPECT_TRUE(arrivedSoFar().empty());
        clock.moveTo(start + delay);
        const std::vector<CMSG_T> sent = arrivedSoFar();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(uint32_t(sent[0].id), kScheduled);
        EXPECT_EQ(sent[0].timestamp, uint64_t(start + delay));
        clock.moveTo(start + 10 * delay);
        EXPECT_TRUE(arrivedSoFar().empty());  // once: no second frame
        ASSERT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_STOP), STATUS_SUCCESS);
    }

    // A clock that comes one tick late finds the frame due and sends it then.
    const int64_t start = int64_t(1) << 33;
    clock.moveTo(start);
    ASSERT_EQ(owner.txObjects(TX_OBJ_SCHEDULE, std::vector{once(kScheduled, uint64_t(delay))}), STATUS_SUCCESS);
    ASSERT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_START), STATUS_SUCCESS);
    clock.moveTo(start + delay + 1);
    const std::vector<CMSG_T> late = arrivedSoFar();
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].timestamp, uint64_t(start + delay + 1));
    ASSERT_EQ(owner.scheduler(TX_OBJ_SCHEDULE_STOP), STATUS_SUCCESS);
}

// The bus-load event comes every interval, at the interval's tick.
TEST_F(ClockTest, BusLoadEventComesAtEachIntervalTick)
{
    const int64_t start = (int64_t(1) << 32) - frequency / 20;  // the second interval ends past 2^32 ticks
    const int64_t interval = frequency / 10;  // 100 ms
    clock.moveTo(start);
    std::vector<uint8_t> milliseconds(4);
    const uint32_t hundred = 100;
    std::memcpy(milliseconds.data(), &hundred, sizeof hundred);
    ASSERT_EQ(receiver.node(NODE_SET_BUSLOAD_INTERVAL, milliseconds).status, STATUS_SUCCESS);
    ASSERT_EQ(receiver.enable(uint32_t(VYLAN_EV_BUSLOAD)), STATUS_SUCCESS);

    for (int64_t n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        clock.moveTo(start + n * interval - 1);
        EXPECT_TRUE(arrivedSoFar().empty());
        clock.moveTo(start + n * interval);
        const std::vector<CMSG_T> events = arrivedSoFar();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(uint32_t(events[0].id), uint32_t(VYLAN_EV_BUSLOAD));
        EXPECT_EQ(events[0].timestamp, uint64_t(start + n * interval));
    }

    // Switched off: no event however far the clock goes.
    ASSERT_EQ(receiver.enable(0x80000000 | uint32_t(VYLAN_EV_BUSLOAD)), STATUS_SUCCESS);
    clock.moveTo(start + 100 * interval);
    EXPECT_TRUE(arrivedSoFar().empty());
}

}  // namespace
