// Sorting the static view of the capture buffer through the frame list's
// sort context, read back through the frame-row cache as the list shows it.
#include "core/capture_buffer.h"
#include "framelist/frame_row_cache.h"
#include "framelist/frame_sort_context.h"

#include "capture_test_frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace captest;
using framelist::CMonitorSortContext;

struct StaticSortTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(buffer.SetStaticView(true));
        ASSERT_TRUE(buffer.Resize(1000, 0));
        buffer.SetSortContext(&context);
        cache.SetStore(&buffer);
    }

    void insert(std::uint32_t id, std::uint8_t dlc, std::uint8_t first, std::int64_t microseconds)
    {
        const CMSG_T record = Classic(id, dlc, first);
        const FrameTimeRecord time = HardwareTime(microseconds, 1, ClassicFlags(record));
        buffer.InsertFramesEx(kRecordCmsgT, sizeof record, reinterpret_cast<const std::uint8_t*>(&record), &time,
                              nullptr, nullptr, 1);
    }

    std::vector<std::string> column(int column)
    {
        std::string error;
        cache.Invalidate();
        cache.Prefetch(0, buffer.GetCount() - 1, 0);
        std::vector<std::string> texts;
        for (std::uint32_t row = 0; row < buffer.GetCount(); ++row)
            texts.push_back(cache.GetRowColumns(row, column).Text());
        return texts;
    }

    void sort(int column, bool descending)
    {
        std::string error;
        buffer.Sort(column, descending, error);
        EXPECT_EQ(error, "");
    }

    CCaptureBuffer buffer;
    CMonitorSortContext context;
    framelist::CFrameRowCache cache;
};

TEST_F(StaticSortTest, ByIdentifierBothWaysAndBackToArrivalOrder)
{
    insert(0x300, 8, 0x10, 1'000'000);
    insert(0x100, 8, 0x30, 2'000'000);
    insert(0x200, 8, 0x20, 3'000'000);
    const std::vector<std::string> arrival = column(5);
    sort(5, false);
    EXPECT_EQ(column(5), (std::vector<std::string>{"100", "200", "300"}));
    sort(5, true);
    EXPECT_EQ(column(5), (std::vector<std::string>{"300", "200", "100"}));
    sort(-1, false);
    EXPECT_EQ(column(5), arrival);
}

TEST_F(StaticSortTest, ByADataByteAMissingByteSortsAfterEveryValue)
{
    insert(0x101, 2, 0x00, 1'000'000);  // no byte d5
    insert(0x102, 8, 0xF0, 2'000'000);  // d5 = 0xF4
    insert(0x103, 8, 0x01, 3'000'000);  // d5 = 0x05
    sort(12, false);
    EXPECT_EQ(column(5), (std::vector<std::string>{"103", "102", "101"}));
    EXPECT_EQ(column(12), (std::vector<std::string>{"05", "F4", ""}));
}

TEST(SortContextTest, TextColumnsReadAsNumbersOrHex)
{
    using framelist::CompareTexts;
    EXPECT_GT(CompareTexts("0x10", "9.5", framelist::kSortNumber), 0);
    EXPECT_LT(CompareTexts("0x10", "9.5", framelist::kSortText), 0);
    EXPECT_GT(CompareTexts("1F", "A", framelist::kSortHex), 0);
    EXPECT_GT(CompareTexts("\xE4", "z", framelist::kSortText), 0) << "bytes compare unsigned";

    CMonitorSortContext context;
    FrameTimeRecord a{}, b{};
    a.milliseconds = 1, a.microseconds = 900;
    b.milliseconds = 1, b.microseconds = 100;
    CapturedFrame frame{};
    EXPECT_EQ(context.Compare(2, frame, a, nullptr, frame, b, nullptr), 0) << "software time has no microseconds";
    a.flags = b.flags = kTimeHardware;
    EXPECT_EQ(context.Compare(2, frame, a, nullptr, frame, b, nullptr), 1);
}

}  // namespace
