/*
 * Checks the counter's rate, its common time base across processes and its progress during a
 * sleep.
 */
#include "win/clock.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

TEST(Clock, FrequencyIsTenMegahertz)
{
    EXPECT_EQ(win::QueryPerformanceFrequency(), 10'000'000);
}

// Time stamps of different processes must compare directly.
TEST(Clock, CounterIsMonotonicAcrossProcesses)
{
    for (int round = 0; round < 3; ++round) {
        const int64_t before = win::QueryPerformanceCounter();
        // The child reads its counter between the parent's two readings, so a counter with a base
        // of its own per process would fall outside them.
        const auto child = orvek::test::runProgram(orvek::test::binPath("win_probe").string(), {"counter"});
        const int64_t after = win::QueryPerformanceCounter();
        ASSERT_EQ(child.exitCode, 0) << child.err;
        const int64_t childCounter = std::stoll(child.out);
        EXPECT_LE(before, childCounter);
        EXPECT_LE(childCounter, after);
    }
}

TEST(Clock, TickCountFollowsTheCounter)
{
    const uint64_t ticks = win::GetTickCount64();
    const int64_t counter = win::QueryPerformanceCounter();
    win::Sleep(20);
    // Both bounds allow one millisecond less than the sleep: 190'000 counts at 10'000'000 a second
    // are 19 ms.
    EXPECT_GE(win::GetTickCount64() - ticks, 19u);
    EXPECT_GE(win::QueryPerformanceCounter() - counter, 190'000);
}
