// The Find dialog's fields turned into search criteria, and when a change
// of them makes the next search start again.

#include "dialogs/find_criteria_fields.h"

#include <gtest/gtest.h>

using namespace finddlg;

TEST(FindCriteria, IdentifierFieldsAreReadInAnyBaseAndPutInOrder)
{
    const struct {
        const char* from;
        const char* to;
        bool is29;
        std::uint32_t idFrom, idTo;
        const char* fromAfter;
        const char* toAfter;
    } cases[] = {
        {"200", "100", false, 100, 200, "100", "200"}, {"0x100", "", false, 0x100, 0x100, "0x100", ""},
        {"010", "", false, 8, 8, "010", ""},           {"", "", true, 0x20000000, 0x3FFFFFFF, "", ""},
        {"", "", false, 0, 0x1FFFFFFF, "", ""},
    };
    for (const auto& c : cases) {
        FindCriteriaModel model;
        FindFields fields;
        fields.from = c.from;
        fields.to = c.to;
        fields.is29 = c.is29;
        model.UpdateCriteria(fields);
        EXPECT_EQ(model.Criteria().idFrom, c.idFrom) << c.from << ".." << c.to;
        EXPECT_EQ(model.Criteria().idTo, c.idTo) << c.from << ".." << c.to;
        EXPECT_EQ(fields.from, c.fromAfter);
        EXPECT_EQ(fields.to, c.toAfter);
    }
}

TEST(FindCriteria, MaskLengthDataAndRemoteRequests)
{
    FindCriteriaModel model;
    FindFields fields;
    fields.idMask = "0xFFFFF";
    fields.length = "2";
    fields.data = {"12", "34", "56", "78", "", "", "", ""};
    fields.dataMask = {"", "0F", "", "", "", "", "", ""};
    model.UpdateCriteria(fields);
    EXPECT_EQ(fields.idMask, "0x7FF");  // an 11-bit search keeps 11 bits
    const logview::FindCriteria& c = model.Criteria();
    EXPECT_EQ(c.idMask, 0x7FFu);
    EXPECT_TRUE(c.lengthGiven);
    EXPECT_EQ(c.wantedLength, 2);
    EXPECT_EQ(c.dataValue[0], 0x12);
    EXPECT_EQ(c.dataMask[0], 0xFF);
    EXPECT_EQ(c.dataMask[1], 0x0F);
    EXPECT_EQ(c.dataMask[2], 0);  // beyond the length: not compared

    fields.is29 = true;
    fields.idMask = "0xFFFFFFFF";
    fields.rtr = true;
    fields.length = "0";
    model.UpdateCriteria(fields);
    EXPECT_EQ(fields.idMask, "0x1FFFFFFF");
    EXPECT_EQ(model.Criteria().wantedLength, 16);  // the remote request bit of the length byte
}

TEST(FindCriteria, OnlyWhatDecidesASearchCountsAsAChange)
{
    FindCriteriaModel model;
    FindFields fields;
    fields.findFrames = true;
    fields.from = "0x10";
    EXPECT_TRUE(model.UpdateCriteria(fields));  // the first search
    EXPECT_FALSE(model.UpdateCriteria(fields));
    fields.up = true;  // the direction never counts
    EXPECT_FALSE(model.UpdateCriteria(fields));
    EXPECT_TRUE(model.Criteria().up);
    fields.andTexts = false;  // nor the AND choice without a text search
    EXPECT_FALSE(model.UpdateCriteria(fields));

    // Two text rows changed at once count once, not on two searches.
    fields.findText = true;
    fields.rows[0] = {4, "engine"};
    fields.rows[1] = {16, "sp*d"};
    EXPECT_TRUE(model.UpdateCriteria(fields));
    EXPECT_FALSE(model.UpdateCriteria(fields));
    EXPECT_TRUE(model.Criteria().texts[1].wildcard);

    // A From that is no number keeps the value of the previous search.
    fields.from = "zz";
    EXPECT_FALSE(model.UpdateCriteria(fields));
    EXPECT_EQ(model.Criteria().idFrom, 0x10u);
}

TEST(FindCriteria, HistoryPluginResetEnablesAndReset)
{
    FindCriteriaModel model;
    FindFields fields;
    fields.findText = true;
    fields.rows[0] = {2, "b"};
    fields.rows[1] = {-1, "ignored"};
    fields.rows[2] = {20, "a"};
    EXPECT_EQ(model.RememberContainsTexts(fields), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(model.RememberContainsTexts(fields).empty());
    EXPECT_EQ(*model.ContainsHistory().begin(), "a");

    model.UpdateCriteria(fields);
    EXPECT_TRUE(model.PluginChanged(fields, 17));
    EXPECT_EQ(fields.rows[2].column, -1);
    EXPECT_EQ(fields.rows[0].column, 2);

    EXPECT_TRUE(ContainsEnabled(fields, 0));
    EXPECT_FALSE(ContainsEnabled(fields, 1));
    EXPECT_TRUE(SearchEnabled(fields));
    ResetFields(fields, true);
    EXPECT_FALSE(AnyTextColumn(fields));
    EXPECT_TRUE(fields.up);
    fields.findText = false;
    EXPECT_FALSE(SearchEnabled(fields));

    EXPECT_FALSE(GoToEnabled(logview::GoToMode::FrameNumber, false));
    EXPECT_TRUE(GoToEnabled(logview::GoToMode::PerCent, false));
    EXPECT_TRUE(GoToEnabled(logview::GoToMode::FrameNumber, true));
}
