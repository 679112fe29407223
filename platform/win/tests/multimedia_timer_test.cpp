// Multimedia timers: ticks keep coming until the timer is killed, and none
// after.
#include "win/multimedia_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

void countTick(uint32_t, uint32_t, uintptr_t user, uintptr_t, uintptr_t)
{
    // The user value carries the counter's address; the counter is atomic because ticks can arrive
    // on another thread.
    reinterpret_cast<std::atomic<int>*>(user)->fetch_add(1);
}

TEST(MultimediaTimerTest, APeriodicTimerTicksUntilKilled)
{
    std::atomic<int> ticks{0};
    const uint32_t id = win::timeSetEvent(1, 1, countTick, reinterpret_cast<uintptr_t>(&ticks), win::TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    while (ticks.load() < 20)
        std::this_thread::yield();
    EXPECT_EQ(win::timeKillEvent(id), win::TIMERR_NOERROR);
    // Read after the kill has returned: at a period of 1 ms, a timer still running would add about
    // 20 ticks during the sleep.
    const int atKill = ticks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ticks.load(), atKill);
    // The id is no longer valid after the first kill.
    EXPECT_EQ(win::timeKillEvent(id), win::MMSYSERR_INVALPARAM);
    // A delay of 0 is refused with id 0, so the null user value is never used.
    EXPECT_EQ(win::timeSetEvent(0, 1, countTick, 0, win::TIME_PERIODIC), 0u);
}

}  // namespace
