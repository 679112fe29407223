/*
 * Checks the library clock by bracketing one reading between two direct CLOCK_MONOTONIC readings,
 * and checks sleeping by measuring it with that same library clock.
 */
#include "qorm/qorm.h"

#include <gtest/gtest.h>

#include <time.h>

namespace {

uint64_t monotonicNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(now.tv_nsec);
}

}  // namespace

TEST(QormClock, TimeIsTheMonotonicClockInNanoseconds)
{
    const uint64_t before = monotonicNs();
    uint64_t now = 0;
    ASSERT_EQ(qormTimeGet(&now), 0);
    const uint64_t after = monotonicNs();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    EXPECT_EQ(qormTimeGet(nullptr), -1);
}

TEST(QormClock, SleepLastsAtLeastTheTimeAsked)
{
    // A wait of zero must succeed too. Only a lower bound is checked, because the scheduler may
    // wake a thread late.
    for (uint64_t wanted : {uint64_t{0}, uint64_t{1'000}, uint64_t{20'000'000}}) {
        uint64_t start = 0;
        uint64_t end = 0;
        qormTimeGet(&start);
        ASSERT_EQ(qormSleep(&wanted), 0);
        qormTimeGet(&end);
        EXPECT_GE(end - start, wanted);
    }
    EXPECT_EQ(qormSleep(nullptr), -1);
}
