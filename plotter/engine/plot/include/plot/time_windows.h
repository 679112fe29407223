#pragma once

#include <array>

// The time windows of the plot and the time base, in seconds, in 1-2-5 steps.
inline constexpr std::array<double, 24> kTimeWindows = {
    0.01, 0.02, 0.05, 0.1,  0.2,  0.5,  1,     2,     5,     10,     20,     50,
    100,  200,  500,  1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 500000,
};

// The index of the first window strictly wider than span; the last one when none is.
int timeWindowAbove(double span);
