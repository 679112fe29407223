/*
 * Checks the arithmetic on inclusive identifier ranges: joining, cutting out and rejecting bad
 * bounds. Each test works on literal ranges without a driver, so the tests share no state and can
 * run in any order.
 */
#include "net/acceptance_filter.h"

#include <gtest/gtest.h>

namespace {

TEST(AcceptanceRanges, MergeJoinsTouchingAndOverlappingRanges)
{
    // 0x1FF and 0x200 merely touch, yet the two ranges join. The input is unsorted and the result
    // ascending.
    const auto merged = MergeIdRanges(
        {{0x200, 0x2FF, true}, {0x100, 0x1FF, true}, {0x150, 0x160, true}, {0x400, 0x500, true}, {0x4FF, 0x600, true}});
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0], IdRange(0x100, 0x2FF, true));
    EXPECT_EQ(merged[1], IdRange(0x400, 0x600, true));
}

TEST(AcceptanceRanges, RemovingSplitsARange)
{
    const auto rest = SubtractIdRange({{0x100, 0x2FF, true}, {0x1000, 0x1000, true}}, {0x150, 0x160, true});
    ASSERT_EQ(rest.size(), 3u);
    EXPECT_EQ(rest[0], IdRange(0x100, 0x14F, true));
    EXPECT_EQ(rest[1], IdRange(0x161, 0x2FF, true));
    EXPECT_EQ(rest[2], IdRange(0x1000, 0x1000, true));
    EXPECT_TRUE(SubtractIdRange({{0x100, 0x2FF, true}}, IdRange::All()).empty());
}

TEST(AcceptanceRanges, BadBoundsGiveTheEmptyRange)
{
    EXPECT_TRUE(IdRange(5, 4, true).IsEmpty());
    EXPECT_TRUE(IdRange(0, 0x40000000, true).IsEmpty());
    EXPECT_EQ(IdRange(0x20000100, 0x200001FF, true), IdRange(0x100, 0x1FF, true)) << "bit 29 is dropped";
    // 29 bits give 0x20000000 identifiers, 0 to 0x1FFFFFFF.
    EXPECT_EQ(IdRange::All().Count(), 0x20000000u);
}

}  // namespace
