/*
 * Checks that the row index keeps file offsets wider than 32 bits intact, also after reserving and
 * shrinking, and that a memory block keeps its bytes when SpillReallocate enlarges it.
 */
#include <gtest/gtest.h>

#include "log_row_index.h"

namespace processing {
namespace {

TEST(LogRowIndex, KeepsOffsetsBeyondFourGibibytes)
{
    LogRowIndex index;
    // The third offset would come back as 38 if it were cut to 32 bits; the last one is 2^47 - 1.
    const std::uint64_t offsets[] = {0, 0xFFFFFFFFull, 0x100000000ull + 38, 0x7FFFFFFFFFFFull};
    for (std::uint64_t offset : offsets)
        ASSERT_TRUE(index.Append(3, offset));
    // A refused append must leave no row behind, hence the count of 4 below.
    EXPECT_FALSE(index.Append(3, kLargestRecordOffset + 1));
    ASSERT_EQ(index.Count(), 4u);
    for (std::uint32_t row = 0; row < 4; ++row) {
        EXPECT_EQ(index[row].Offset(), offsets[row]);
        EXPECT_EQ(index[row].loadIndex, row);
        EXPECT_EQ(index[row].fileNumber, 3);
    }
    // Reserving room for another file keeps the rows there are.
    ASSERT_TRUE(index.Reserve(1000));
    EXPECT_EQ(index.Count(), 4u);
    EXPECT_EQ(index[2].Offset(), offsets[2]);
    index.ShrinkToFit();
    EXPECT_EQ(index.Capacity(), 4u);
}

TEST(LogRowIndex, SpilledBlockComesBackWhole)
{
    std::size_t size = 4096;
    auto* block = static_cast<std::uint8_t*>(std::malloc(1024));
    // Steps of 7 pass through all 256 byte values before repeating, so misplaced bytes show up.
    for (int i = 0; i < 1024; ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    auto* grown = static_cast<std::uint8_t*>(SpillReallocate(block, 1024, size));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(size, 4096u);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(grown[i], static_cast<std::uint8_t>(i * 7));
    std::free(grown);
}

}  // namespace
}  // namespace processing
