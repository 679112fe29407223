/*
 * Derives the performance counter and both tick counts from one monotonic clock reading, so
 * setting the system time does not move them.
 */
#include "win/clock.h"

#include <ctime>
#include <thread>

namespace win {
namespace {

int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

int64_t QueryPerformanceCounter()
{
    return monotonicNanoseconds() / 100;
}
int64_t QueryPerformanceFrequency()
{
    return kPerformanceFrequency;
}

uint64_t GetTickCount64()
{
    return uint64_t(monotonicNanoseconds() / 1'000'000);
}
uint32_t GetTickCount()
{
    // Keeps the low 32 bits: 4,294,967,296 ms reads as 0 again.
    return uint32_t(GetTickCount64());
}

void Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace win
