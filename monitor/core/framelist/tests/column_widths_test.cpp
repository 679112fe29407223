// The frame list's column width rule after a divider drag.

#include "framelist/column_widths.h"
#include "framelist/frame_list.h"

#include <gtest/gtest.h>

using namespace framelist;

namespace {

using Resizes = std::vector<CColumnWidths::Resize>;

const auto kNeverAsked = [](int) -> bool {
    ADD_FAILURE() << "asked to hide";
    return false;
};

}  // namespace

TEST(ColumnWidths, ADataColumnGivesAllEightItsWidth)
{
    CColumnWidths widths;
    const int d3 = kColumnFirstData + 3;
    const Resizes resizes = widths.SyncColumnWidth(d3, 40, kNeverAsked);
    EXPECT_EQ(resizes.size(), 7u);  // the dragged one has it already
    for (int data = kColumnFirstData; data < kColumnFirstData + 8; ++data) {
        EXPECT_EQ(widths.current[data], 40);
        EXPECT_EQ(widths.remembered[data], 40);
    }
    // Below the minimum the minimum holds, for every data column.
    widths.SyncColumnWidth(d3, 1, kNeverAsked);
    EXPECT_EQ(widths.current[kColumnFirstData], widths.minimum[d3]);
}

TEST(ColumnWidths, ColumnsDraggedShutHideOnlyWhenTheUserSaysSo)
{
    CColumnWidths widths;
    const int before = widths.current[kColumnDescription];
    int asked = -1;
    EXPECT_EQ(widths.SyncColumnWidth(kColumnDescription, 0, [&](int c) { return asked = c, false; }),
              (Resizes{{kColumnDescription, before}}));
    EXPECT_EQ(asked, kColumnDescription);
    EXPECT_TRUE(widths.SyncColumnWidth(kColumnDescription, 0, [](int) { return true; }).empty());
    EXPECT_EQ(widths.current[kColumnDescription], 0);
    EXPECT_EQ(widths.remembered[kColumnDescription], before);  // what the profile keeps

    // The identifier column never hides.
    EXPECT_EQ(widths.SyncColumnWidth(kColumnId, 0, kNeverAsked), (Resizes{{kColumnId, widths.minimum[kColumnId]}}));

    // Visible columns go back to their defaults; a hidden one stays hidden.
    widths.SyncColumnWidth(kColumnRelTime, 300, kNeverAsked);
    const Resizes reset = widths.ResetToDefaults();
    EXPECT_EQ(widths.current[kColumnRelTime], kColumnSpecs[kColumnRelTime].defaultWidth);
    EXPECT_EQ(widths.current[kColumnDescription], 0);
    EXPECT_EQ(reset.size(), std::size_t(kStandardColumns - 1));
}

TEST(ColumnWidths, LockedWidthsUndoEveryDrag)
{
    CColumnWidths widths;
    widths.locked = true;
    const int d0 = kColumnFirstData;
    const int was = widths.current[d0];
    EXPECT_EQ(widths.SyncColumnWidth(d0, was + 30, kNeverAsked), (Resizes{{d0, was}}));
    EXPECT_EQ(widths.current[d0 + 1], was);
    EXPECT_EQ(widths.SyncColumnWidth(kColumnFrameNumber, 0, kNeverAsked),
              (Resizes{{kColumnFrameNumber, widths.current[kColumnFrameNumber]}}));
}
