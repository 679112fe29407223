#pragma once

#include <cstdint>

// Time services shared by every process of the suite. The performance
// counter counts CLOCK_MONOTONIC in 100 ns ticks, so time stamps taken in
// different processes (driver host, monitor, replay tool) compare directly.
namespace win {

constexpr int64_t kPerformanceFrequency = 10'000'000;

int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();  // always kPerformanceFrequency

// Milliseconds since an arbitrary start (CLOCK_MONOTONIC); the 32-bit form
// wraps after 49.7 days, as callers expect.
uint32_t GetTickCount();
uint64_t GetTickCount64();

void Sleep(uint32_t milliseconds);

}  // namespace win
