#include "win/clock.h"

#include <gtest/gtest.h>

TEST(Clock, FrequencyIsTenMegahertz)
{
    EXPECT_EQ(win::QueryPerformanceFrequency(), 10'000'000);
}
