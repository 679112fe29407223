/*
 * Runs the frame search over a generated log of 30 frames and checks which row it stops at. The
 * fixture loads the log and attaches bookmarks, and its find helper passes the selected row and
 * flags to FindNext together with a fake host that supplies column texts. The expected rows follow
 * from the generator: identifiers repeat every 7 frames and every third frame is 29-bit.
 */
#include <gtest/gtest.h>

#include "generated_logs.h"
#include "logview/bookmark_store.h"
#include "logview/find_frames.h"
#include "processing/log_view_store.h"
#include "testsupport/test_folders.h"

namespace logview {
namespace {

// Column 5 shows the identifier in hexadecimal; nothing asks to stop.
class FakeFindHost final : public FindHost {
public:
    // Counts the calls, so a test can tell that a search gave the user a chance to stop.
    int stopQuestions = 0;
    std::string ColumnText(std::int32_t column, const CapturedFrame& frame, const FrameTimeRecord&) override
    {
        char text[16];
        // The mask removes the flag bits, so 29-bit row 0 shows as plain "100" and can match a
        // text pattern.
        std::snprintf(text, sizeof text, "%X", frame.id & kIdNumberMask);
        return column == 5 ? text : "";
    }
    bool EventMatches(const CapturedFrame&, const processing::TriggerEventCondition&) override { return false; }
    bool StopWanted() override
    {
        ++stopQuestions;
        return false;
    }
};

class FindFrames : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto folder = orvek::test::makeScratchFolder("find");
        auto frames = processing::test::makeFrames(30);
        frames[7].frame.len = kLenRemote;  // RTR, length code 0
        frames[7].time.flags = 0;
        // A second remote frame with another length code: a search for kLenRemote has to compare
        // the whole length value to pass over it.
        frames[8].frame.len = kLenRemote | 2;
        processing::test::writeLog(folder / "a.qrmlog", frames);
        store.BeginLoad();
        store.AddLogFile((folder / "a.qrmlog").string(), nullptr, {}, nullptr);
        store.EndLoad();
        bookmarks.Attach(&store);
    }
    // A selected row of -1 means no selection, and the search then begins at row 0.
    FindOutcome find(const FindCriteria& criteria, std::int32_t selected, bool restart = false, bool all = false)
    {
        return FindNext(store, criteria, {selected, restart, all}, host, &bookmarks);
    }
    processing::CLogViewStore store;
    CBookmarkStore bookmarks;
    FakeFindHost host;
};

// Both ends belong to the range. Despite the name it also serves 29-bit frames: their marker bit
// is part of the compared value, so they are reached with an upper end of 0x3FFFFFFF.
FindCriteria frames11(std::uint32_t from, std::uint32_t to)
{
    FindCriteria criteria;
    criteria.findFrames = true;
    criteria.idFrom = from;
    criteria.idTo = to;
    return criteria;
}

TEST_F(FindFrames, IdentifierLengthAndDirection)
{
    // Frames 1, 2, 4, 5 ... carry 11-bit identifiers 0x100 + i % 7; every third is 29-bit.
    const FindCriteria id101 = frames11(0x101, 0x101);
    EXPECT_EQ(find(id101, -1).row, 1);
    EXPECT_EQ(find(id101, 8).row, 22);  // row 15 carries 0x101 with bit 29
    EXPECT_EQ(find(id101, 29).row, 1);  // on past the last row to row 0
    FindCriteria up = id101;
    up.up = true;
    // Row 0 does not match, so the upward search wraps to the end; 29 % 7 is 1, so row 29 carries
    // 0x101.
    EXPECT_EQ(find(up, 1).row, 29);
    // With restart the search begins at the last row itself, so the selected row can be found
    // again.
    EXPECT_EQ(find(up, 29, true).row, 29);
    EXPECT_EQ(find(frames11(0x300, 0x400), -1).row, -1);

    FindCriteria rtr = frames11(0, 0x7FF);
    rtr.lengthGiven = true;
    rtr.wantedLength = kLenRemote;
    EXPECT_EQ(find(rtr, -1).row, 7);
    EXPECT_EQ(find(rtr, 7).row, 7);  // the only one: found again after a full round

    // Row 12 is a 29-bit frame, hence the wide range. Mask bytes of 0 leave their data bytes out
    // of the comparison.
    FindCriteria data = frames11(0, 0x3FFFFFFF);
    data.dataValue = {12, 0, 0, 0, 0, 0, 0, 0};
    data.dataMask = {0xFF, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(find(data, -1).row, 12);
}

TEST_F(FindFrames, TextCriteriaAndWildcards)
{
    FindCriteria text;
    text.findText = true;
    text.texts[0] = {5, "10*", true};
    EXPECT_EQ(find(text, -1).row, -1);  // wildcards off: the pattern is taken as it stands
    text.wildcards = true;
    EXPECT_EQ(find(text, -1).row, 0);
    text.texts[1] = {5, "?03", true};
    // Both texts must match: "100" in row 0 satisfies the first pattern but not the second, "103"
    // in row 3 satisfies both.
    EXPECT_EQ(find(text, -1).row, 3);
    EXPECT_TRUE(WildcardMatch("a*b?d", "axxbcd"));
    // A pattern is anchored at the start of the text, not searched for inside it.
    EXPECT_FALSE(WildcardMatch("12*", "312"));
    EXPECT_TRUE(WildcardMatch("*", ""));
}

TEST_F(FindFrames, BookmarkingAllMatchesStartsAtRowZero)
{
    const FindOutcome outcome = find(frames11(0x102, 0x102), 25, false, true);
    EXPECT_TRUE(outcome.bookmarked);
    EXPECT_EQ(outcome.row, 23);
    // 0x102 falls on rows 2, 9, 16 and 23, but row 9 is 29-bit. The selected row 25 plays no part,
    // and the outcome names the last match.
    EXPECT_EQ(bookmarks.BookmarkedIndexes(), (std::vector<std::int32_t>{2, 16, 23}));
    EXPECT_GE(host.stopQuestions, 1);
}

TEST_F(FindFrames, OneRowNeedsARestart)
{
    EXPECT_EQ(FindRowOfFrameNumber(store, 17), 16);
    EXPECT_EQ(FindRowOfFrameNumber(store, 31), -1);
    EXPECT_EQ(GoToRow(store, GoToMode::FrameNumber, 5, true), 4);
    EXPECT_EQ(GoToRow(store, GoToMode::PerCent, 100, true), 29);
    EXPECT_EQ(GoToRow(store, GoToMode::PerCent, 50, true), 14);
    EXPECT_EQ(GoToRow(store, GoToMode::RowNumber, 3, true), 2);
    // Row numbers count from 1, so 0 is refused.
    EXPECT_EQ(GoToRow(store, GoToMode::RowNumber, 0, true), -1);

    const auto folder = orvek::test::makeScratchFolder("find-one");
    processing::test::writeLog(folder / "one.qrmlog", processing::test::makeFrames(1));
    processing::CLogViewStore one;
    one.BeginLoad();
    one.AddLogFile((folder / "one.qrmlog").string(), nullptr, {}, nullptr);
    one.EndLoad();
    // With a single row there is no other row to move on to, so the selected one is found just
    // with restart. The bookmark store may be null when matches are not bookmarked.
    EXPECT_EQ(FindNext(one, frames11(0, 0x3FFFFFFF), {0, false, false}, host, nullptr).row, -1);
    EXPECT_EQ(FindNext(one, frames11(0, 0x3FFFFFFF), {0, true, false}, host, nullptr).row, 0);
}

}  // namespace
}  // namespace logview
