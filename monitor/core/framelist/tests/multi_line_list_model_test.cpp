// The rows of the multi-line list: splitting texts into lines, expanding
// and collapsing items, and what the rows show after a column changes.

#include "framelist/multi_line_list_model.h"

#include <gtest/gtest.h>

namespace {

QStringList rowTexts(const CMultiLineListModel& list, int column)
{
    QStringList texts;
    for (int row = 0; row < list.rowCount(); ++row)
        texts.append(list.data(list.index(row, column), Qt::DisplayRole).toString());
    return texts;
}

class MultiLineListTest : public testing::Test {
protected:
    void SetUp() override
    {
        // More header columns than an item holds.
        list.SetColumns({"Description", "Signal", "Value", "Raw", "Extra"});
        for (int item = 0; item < 3; ++item)
            ASSERT_TRUE(list.InsertMultiLineItem(item));
    }

    CMultiLineListModel list;
};

}  // namespace

TEST(MultiLineItem, TextIsCutAtLineFeedsAtMostAHundredTimes)
{
    const struct {
        QString text;
        QStringList lines;
    } cases[] = {
        {"", {""}}, {"one", {"one"}}, {"a\nb", {"a", "b"}}, {"a\n", {"a", ""}}, {"\n\n", {"", "", ""}},
    };
    for (const auto& c : cases) {
        CMultiLineItem item;
        item.SetColumnText(0, c.text);
        EXPECT_EQ(item.columnLines[0], c.lines) << c.text.toStdString();
        EXPECT_EQ(item.totalLineCount, std::uint32_t(c.lines.size()));
    }

    CMultiLineItem item;
    item.SetColumnText(1, QString("x\n").repeated(101) + "end");
    ASSERT_EQ(item.columnLines[1].size(), 101);
    EXPECT_EQ(item.columnLines[1].last(), "x\nend");
    EXPECT_EQ(item.JoinColumnLines(1, " | ").count(" | "), 100);
    EXPECT_EQ(item.JoinColumnLines(4, " | "), "");
    EXPECT_EQ(item.GetLineText(0, 4), "");
}

TEST_F(MultiLineListTest, ThreeLinesMakeAThreeLineItemThatExpandsAndCollapses)
{
    ASSERT_TRUE(list.SetItemColumnText(1, 0, "a\nb\nc"));
    ASSERT_TRUE(list.SetItemColumnText(1, 2, "1\n2"));
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.GetRowKind(1), 3);
    EXPECT_EQ(list.data(list.index(1, 0), CMultiLineListModel::JoinedTextRole).toString(), "a | b | c");

    list.ToggleRow(1);
    EXPECT_EQ(rowTexts(list, 0), (QStringList{"", "a", "b", "c", ""}));
    EXPECT_EQ(rowTexts(list, 2), (QStringList{"", "1", "2", "", ""}));
    EXPECT_EQ(list.GetRowKind(2), -1);
    EXPECT_EQ(list.GetRowKind(3), -2);
    EXPECT_EQ(list.GetRowKind(5), 0);
    EXPECT_EQ(list.RowToItem(3), 1);
    EXPECT_EQ(list.RowToItem(4), 2);
    EXPECT_EQ(list.ItemToRow(2), 4);
    EXPECT_EQ(list.ItemToRow(3), -1);
    EXPECT_EQ(list.ItemToRow(-1), -1);

    list.ToggleRow(2);  // a continuation row toggles nothing
    EXPECT_EQ(list.rowCount(), 5);
    list.ToggleRow(1);
    EXPECT_EQ(rowTexts(list, 0), (QStringList{"", "a", ""}));
    EXPECT_EQ(list.GetMultiLineItemCount(), 3);
}

TEST_F(MultiLineListTest, LineCountNeverShrinksAndAFullItemSaysMore)
{
    ASSERT_TRUE(list.SetItemColumnText(0, 1, "a\nb\nc"));
    ASSERT_TRUE(list.SetItemColumnText(0, 1, "only"));
    EXPECT_EQ(list.GetRowKind(0), 3);
    list.SetItemExpanded(0, true);
    EXPECT_EQ(rowTexts(list, 1).mid(0, 3), (QStringList{"only", "", ""}));
    EXPECT_EQ(list.GetItemColumnLines(0, 1), (QStringList{"only", "", ""}));

    // Expanded, the item keeps its rows; more lines show "..." at the end.
    ASSERT_TRUE(list.SetItemColumnText(0, 3, "1\n2\n3\n4\n5"));
    EXPECT_EQ(rowTexts(list, 3).mid(0, 3), (QStringList{"1", "2", "..."}));
    EXPECT_EQ(list.GetRowKind(0), 3);
    list.SetItemExpanded(0, false);
    EXPECT_EQ(list.GetRowKind(0), 5);
    list.ExpandAll();
    EXPECT_EQ(list.rowCount(), 3 + 4);
    list.CollapseAll();
    EXPECT_EQ(list.rowCount(), 3);
}

TEST_F(MultiLineListTest, BadItemsAndColumnsAreRefused)
{
    EXPECT_FALSE(list.SetItemColumnText(3, 0, "x"));
    EXPECT_FALSE(list.SetItemColumnText(0, 4, "x"));  // the header has a column 4; an item has not
    EXPECT_FALSE(list.SetItemColumnLines(0, -1, {"x"}));
    EXPECT_FALSE(list.SetItemLineCount(7, 2));
    EXPECT_TRUE(list.SetItemLineCount(0, 2));
    EXPECT_EQ(list.GetRowKind(0), 2);

    // An empty list of lines empties the column and keeps the line count.
    ASSERT_TRUE(list.SetItemColumnLines(1, 0, {"p", "q", "r"}));
    ASSERT_TRUE(list.SetItemColumnLines(1, 0, {}));
    EXPECT_EQ(list.GetRowKind(1), 3);
    EXPECT_EQ(list.GetItemColumnLines(1, 0), (QStringList{"", "", ""}));

    // Inserting before an item, or at the end for an index that names none.
    ASSERT_TRUE(list.SetItemColumnText(2, 0, "last"));
    ASSERT_TRUE(list.InsertMultiLineItem(2));
    ASSERT_TRUE(list.InsertMultiLineItem(99));
    EXPECT_EQ(rowTexts(list, 0), (QStringList{"", "", "", "last", ""}));
    list.DeleteAllMultiLineItems();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.GetMultiLineItemCount(), 0);
}
