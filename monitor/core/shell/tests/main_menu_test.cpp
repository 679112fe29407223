// The menu bar's rules and the recent ID ranges, without a window.
#include "shell/main_menu.h"
#include "shell/recent_id_ranges.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace menu;

// Collects the disabled commands of the whole menu bar. Items with command 0 are skipped, and a
// command found in two popups counts once.
std::set<int> grayed(const State& state)
{
    std::set<int> commands;
    for (const Popup& popup : MenuBar())
        for (const Item& item : popup.items)
            if (item.command && !LookOf(item.command, state).enabled)
                commands.insert(item.command);
    return commands;
}

// The same walk for items that are not shown; a disabled item that is still visible does not
// appear here.
std::set<int> removed(const State& state)
{
    std::set<int> commands;
    for (const Popup& popup : MenuBar())
        for (const Item& item : popup.items)
            if (item.command && !LookOf(item.command, state).shown)
                commands.insert(item.command);
    return commands;
}

TEST(MainMenu, IdleWindowGraysOnlyWhatHasNothingToWorkOn)
{
    State idle;
    idle.sendListCanRun = true;
    // Comparing the whole set catches a command that is wrongly gray as well as one that is
    // wrongly enabled.
    EXPECT_EQ(grayed(idle),
              (std::set<int>{kSaveFrames, kSaveBookmarkFrames, kLogFileHeaders, kSaveStatistics, kShowSignalView}));
    EXPECT_TRUE(removed(idle).empty());
    EXPECT_EQ(LookOf(kStart, idle).text, "&Start");
    EXPECT_TRUE(LookOf(kBusStatisticsInLogFiles, idle).checked);
}

TEST(MainMenu, RunningGraysWhatWouldDisturbTheRun)
{
    State running;
    running.running = true;
    // Saving and finding are expected to be gray because of this, even though the store has
    // frames.
    running.listBrowsable = false;
    running.storeHasFrames = true;
    running.sendListCanRun = true;
    const std::set<int> expected = {kSaveFrames,
                                    kSaveBookmarkFrames,
                                    kOpenLogFiles,
                                    kLogFileHeaders,
                                    kBusStatisticsInLogFiles,
                                    kBitrateConfigurator,
                                    kSaveStatistics,
                                    kLogging,
                                    kTriggerAndLogging,
                                    kStaticView,
                                    kListenOnly,
                                    kDisableRetransmission,
                                    kShowSignalView,
                                    kViewStaticView,
                                    kFind,
                                    kBookmarks};
    EXPECT_EQ(grayed(running), expected);
    EXPECT_EQ(LookOf(kStart, running).text, "&Stop");
    // Only this field changes while the run goes on, so it alone must bring saving and finding
    // back.
    running.listBrowsable = true;  // paused
    EXPECT_TRUE(LookOf(kSaveFrames, running).enabled);
    EXPECT_TRUE(LookOf(kFind, running).enabled);
}

TEST(MainMenu, LinModeRenamesTheCanPopupAndGraysItsCanItems)
{
    State lin;
    lin.linMode = true;
    lin.sendListCanRun = true;
    EXPECT_EQ(PopupTitle(kCanPopup, lin), "LIN");
    EXPECT_EQ(PopupTitle(kCanPopup, State{}), "&CAN");
    for (int command : {kListenOnly, kAcceptance29Bit, kBitrateConfigurator, kCanopen, kDisableRetransmission,
                        kBusStatisticsInLogFiles, kGraph, kViewShowStatistics, kShowStatistics, kSingleErrorDiagnostic})
        EXPECT_FALSE(LookOf(command, lin).enabled) << command;
    EXPECT_TRUE(LookOf(kEnableCustomEvents, lin).enabled);
}

TEST(MainMenu, LogFileViewerRemovesTheLivePopupsAndViewItems)
{
    State viewer;
    viewer.logView = true;
    viewer.logViewHasFile = true;
    EXPECT_FALSE(PopupShown(kCanPopup, viewer));
    EXPECT_FALSE(PopupShown(kSendPopup, viewer));
    EXPECT_TRUE(PopupShown(kViewPopup, viewer));
    // MenuBar() takes no state, so the items of the hidden popups are walked too; the set shows
    // that they are not themselves marked as removed.
    EXPECT_EQ(removed(viewer),
              (std::set<int>{kFastScroll, kViewSendList, kViewShowStatistics, kGraph, kViewStaticView}));
    // Gray but still shown, as neither command is in the removed set above.
    EXPECT_FALSE(LookOf(kStoreSettings, viewer).enabled);
    EXPECT_FALSE(LookOf(kLoadProfile, viewer).enabled);
    EXPECT_TRUE(LookOf(kLogFileHeaders, viewer).enabled);
    // A running remote server grays both commands even though a file is open.
    viewer.remoteServerRunning = true;
    EXPECT_FALSE(LookOf(kOpenLogFiles, viewer).enabled);
    EXPECT_FALSE(LookOf(kLogFileHeaders, viewer).enabled);
}

TEST(MainMenu, ActiveSendListKeepsTheWindowOpen)
{
    State sending;
    sending.sendListActive = true;
    sending.sendListCanRun = true;
    for (int command : {kExit, kAdvancedSettings, kOpenLogFiles, kLoadSendList, kSaveSendList})
        EXPECT_FALSE(LookOf(command, sending).enabled) << command;
    EXPECT_EQ(LookOf(kSendListRun, sending).text, "Stop");
}

TEST(RecentIdRanges, KeepTwentyNewestFirstAndMoveRepeatsToTheFront)
{
    RecentIdRanges recent;
    // Twenty-one ranges are added, starting at 0 to 20. The newest, 20, is in front, and the
    // oldest, 0, has dropped out.
    for (std::uint32_t i = 0; i < 21; ++i)
        recent.Add(IdRange(i, i + 1, false));
    ASSERT_EQ(recent.entries().size(), 20u);
    EXPECT_EQ(recent.entries().front().from, 20u);
    EXPECT_EQ(recent.entries().back().from, 1u);  // the first one went
    // The list ran from 20 down to 1. Moving 5 to the front gives 5, 20, 19, 18, 17, 16, 15, so 15
    // is at index 6 and the size stays at twenty.
    recent.Add(IdRange(5, 6, false));
    EXPECT_EQ(recent.entries().size(), 20u);
    EXPECT_EQ(recent.entries().front().from, 5u);
    EXPECT_EQ(recent.entries()[6].from, 15u);

    RecentIdRanges five;
    for (std::uint32_t i = 0; i < 5; ++i)
        five.Add(IdRange(i, i, false));
    // A command can belong to the recent ranges and still have no entry: 32883 is the newest, and
    // 32890 lies seven places on, past the five stored.
    EXPECT_TRUE(RecentIdRanges::IsRangeCommand(32890));
    EXPECT_FALSE(five.ForCommand(32890, false));
    EXPECT_EQ(five.ForCommand(32883, false)->from, 4u);
    // These commands give fixed ranges. The flag lowers the upper bound from 2047, the largest
    // 11-bit value, to 63, the largest 6-bit one; 32907 reaches the largest 29-bit value.
    EXPECT_EQ(five.ForCommand(32906, true)->to, 63u);
    EXPECT_EQ(five.ForCommand(32906, false)->to, 2047u);
    EXPECT_EQ(five.ForCommand(32907, false)->to, 0x1FFFFFFFu);
    EXPECT_FALSE(RecentIdRanges::IsRangeCommand(32905));
}

TEST(RecentIdRanges, PopupTextsPadToTheRangeWidth)
{
    // The padding fits the largest identifier: three hex or four decimal digits for 11 bits, eight
    // or nine for 29 bits. The field texts further down are not padded.
    EXPECT_EQ(RecentRangeText(IdRange(0x10, 0x7FF, false), false), "010 - 7FF");
    EXPECT_EQ(RecentRangeText(IdRange(16, 2047, false), true), "0016 - 2047");
    EXPECT_EQ(RecentRangeText(IdRange(0x100, 0x2FF, true), false), "00000100 - 000002FF");
    EXPECT_EQ(RecentRangeText(IdRange(256, 767, true), true), "000000256 - 000000767");
    EXPECT_EQ(RangeFieldText(63, false), "3F");
    EXPECT_EQ(RangeFieldText(63, true), "63");
}

}  // namespace
