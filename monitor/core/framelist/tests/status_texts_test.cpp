// Title and status-pane texts from plain values.
#include "framelist/status_texts.h"

#include <gtest/gtest.h>

using namespace framelist;

TEST(StatusTextsTest, TitleOfARunningAndOfAStoppedNet)
{
    TitleValues values;
    values.net = 3;
    values.board = "VIRTUAL_BUS";
    values.bitrateText = "500 kBit/s";
    values.detail = "SP 87.5%";
    values.running = true;
    EXPECT_EQ(FormatMainTitle(values, "Lumora"), "Net 3 | VIRTUAL BUS | 500 kBit/s (SP 87.5%) - Lumora");
    values.running = false;
    values.staticView = true;
    values.listenOnly = true;
    EXPECT_EQ(FormatMainTitle(values, "Lumora (2)"),
              "Net 3 | VIRTUAL BUS | STATIC | LISTEN ONLY - STOPPED - Lumora (2)");
}

TEST(StatusTextsTest, RunTimeAndFillPanes)
{
    EXPECT_EQ(FormatRunTimePane(5, true, false, false), "RUN    0:00:05h");
    EXPECT_EQ(FormatRunTimePane(5, false, false, false), "STOP  0:00:05h");
    EXPECT_EQ(FormatRunTimePane(36000 + 61, true, false, false), "RUN  10:01:01h");
    EXPECT_EQ(FormatRunTimePane(0, false, false, false), "STOP");
    EXPECT_EQ(FormatRunTimePane(9, true, true, false), "PAUSE");
    EXPECT_EQ(FormatRunTimePane(9, false, false, true), "  FILES");

    EXPECT_EQ(FormatFillPane(false, 250, 1000, false), "Fill:250(25.0%)");
    EXPECT_EQ(FormatFillPane(true, 12, 1000, true), "STATIC[12]LIMIT!");
    EXPECT_EQ(FormatLossPane(0, 0, 0, "ok"), "Bus:ok");
    EXPECT_EQ(FormatLossPane(3, 0, 0, "ok"), "!Lost:3");
    EXPECT_EQ(FormatLossPane(3, 1, 0, "ok"), "!Lost:3 Ff:1 Ct:0");
}

TEST(StatusTextsTest, RowAndSelectionTexts)
{
    EXPECT_EQ(FormatRowText(-1, 5), "");
    EXPECT_EQ(FormatRowText(19, 20), "Row 20");
    EXPECT_EQ(FormatRowText(20, 21), "Row 21(100%)");
    EXPECT_EQ(FormatRowText(0, 200), "Row 1(1%)");  // 0.5 rounds up
    EXPECT_EQ(FormatRelTimeText(1500.0, 3), "RelTime: 1500.000 (3 frames)");
}
