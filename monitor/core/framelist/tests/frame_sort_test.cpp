// Sorting the static view of the capture buffer through the frame list's
// sort context, read back through the frame-row cache as the list shows it.
#include "core/capture_buffer.h"
#include "framelist/frame_row_cache.h"
#include "framelist/frame_sort_context.h"

#include "capture_test_frames.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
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

// Two columns: the text the analysis left in the row's memory, and the
// first data byte in decimal; then a text for "Description".
class TwoColumnPlugin final : public framelist::FramePluginColumns {
public:
    int DisplayColumnCount() const override { return 2; }
    bool HandlesFd() const override { return false; }
    std::vector<framelist::PluginCellText> Format(const FrameTimeRecord&, const CapturedFrame& frame,
                                                  const std::uint8_t* memory, bool) override
    {
        const std::string kept = memory ? std::string(reinterpret_cast<const char*>(memory)) : "";
        return {{kept, 0}, {std::to_string(frame.data[0]), 0}, {"desc " + std::to_string(9 - frame.data[0]), 0}};
    }
};

TEST(SortContextTest, PluginColumnsCompareByThePluginsTexts)
{
    TwoColumnPlugin plugin;
    CMonitorSortContext context;
    EXPECT_EQ(context.GetColumnCount(), 17);
    context.SetPlugin(&plugin);
    EXPECT_EQ(context.GetColumnCount(), 19);

    CapturedFrame nine{}, ten{};
    nine.data[0] = 9;
    ten.data[0] = 10;
    FrameTimeRecord classic{}, fd{};
    classic.flags = 1;
    fd.flags = kTimeFd | 1;
    const std::uint8_t b[] = "b", a[] = "a";
    struct Case {
        int column;
        framelist::SortType type;
        const FrameTimeRecord& timeA;
        int expected;
        const char* what;
    };
    for (const Case& c : {
             Case{17, framelist::kSortText, classic, 1, "the memory's texts"},
             Case{18, framelist::kSortText, classic, 1, "\"9\" after \"10\" as text"},
             Case{18, framelist::kSortNumber, classic, -1, "9 before 10 as a number"},
             Case{4, framelist::kSortText, classic, 1, "the plug-in's \"Description\" (\"desc 0\", \"desc -1\")"},
             Case{17, framelist::kSortText, fd, 0, "a CAN FD frame of a plug-in without CAN FD has no text"},
             Case{19, framelist::kSortText, classic, 0, "no column there"},
         }) {
        SCOPED_TRACE(c.what);
        context.chosenTypes[std::size_t(std::min(c.column, 18))] = c.type;
        EXPECT_EQ(context.Compare(c.column, nine, c.timeA, b, ten, classic, a), c.expected);
    }

    context.chosenTypes[17] = framelist::kSortText;
    EXPECT_EQ(context.GetSortKey(17, nine, classic, b), std::uint64_t('b'));
    EXPECT_EQ(context.GetSortKey(17, nine, fd, b), 0u);
    EXPECT_EQ(context.GetSortKey(19, nine, classic, b), 0u);

    // Rows whose keys tie are ordered by their whole texts, each formatted once.
    const std::uint8_t tx[] = "[Node 10/TX-PDO2]", rx[] = "[Node 10/RX-PDO1]";
    EXPECT_EQ(context.GetSortKey(17, nine, classic, tx), context.GetSortKey(17, nine, classic, rx));
    std::optional<std::string> textTx, textRx, none;
    ASSERT_TRUE(context.GetSortText(17, nine, classic, tx, textTx));
    ASSERT_TRUE(context.GetSortText(17, nine, classic, rx, textRx));
    EXPECT_EQ(context.CompareSortTexts(17, textTx, textRx), 1);
    ASSERT_TRUE(context.GetSortText(17, nine, fd, tx, none));
    EXPECT_FALSE(none) << "no text, as Compare sees it";
    EXPECT_EQ(context.CompareSortTexts(17, none, textRx), 0);
    EXPECT_FALSE(context.GetSortText(framelist::kColumnId, nine, classic, tx, none)) << "not a text column";
}

}  // namespace
