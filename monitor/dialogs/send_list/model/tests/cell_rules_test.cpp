// The rules of the send list's cells, as typed into them.
#include "send_list/cell_rules.h"

#include <gtest/gtest.h>

namespace {

using namespace sendlist;

// A classic data row with an 11-bit identifier. BuildLengthByte brings the packed length byte in
// line with lengthFlags, as the rules under test expect of a row in the list.
SendListEntry classicRow(std::uint8_t length = 2)
{
    SendListEntry e;
    e.frame.id = 0x100;
    e.lengthFlags = length;
    BuildLengthByte(e, false);
    return e;
}

// A remote row for which no length is set, which is how a LIN header is told from a response.
SendListEntry linHeader()
{
    SendListEntry e;
    e.isRtr = true;
    BuildLengthByte(e, false);
    return e;
}

// The cases sit on the limits: 64 bytes at most for CAN and 8 for LIN, 0 for a LIN header, and
// 536870911, which is 0x1FFFFFFF, as the largest identifier. On LIN a cycle is accepted only for a
// header.
TEST(CellRulesTest, ValuesAreCheckedPerColumn)
{
    struct Case {
        int column;
        const char* text;
        bool lin;
        bool hex;
        bool header;
        bool accepted;
        // What ValidateCell leaves in the text, such as "0A" for a typed "a". It is compared only
        // for accepted input.
        const char* canonical;
    };
    const Case cases[] = {
        {kColumnLength, "12", false, false, false, true, "12"},
        {kColumnLength, "65", false, false, false, false, ""},
        {kColumnLength, "", false, false, false, true, ""},
        {kColumnLength, "9", true, false, false, false, ""},
        {kColumnLength, "8", true, false, false, true, "8"},
        {kColumnLength, "1", true, false, true, false, ""},
        {kColumnLength, "0", true, false, true, true, "0"},
        {kColumnId, "7ff", false, true, false, true, "7FF"},
        {kColumnId, "800", false, true, false, true, "00000800"},
        {kColumnId, "536870911", false, false, false, true, "536870911"},
        {kColumnId, "536870912", false, false, false, false, ""},
        {kColumnId, "12x", false, false, false, false, ""},
        {kColumnId, "64", true, false, false, false, ""},
        {kColumnCycle, "1x", false, false, false, false, ""},
        {kColumnCycle, "250", false, false, false, true, "250"},
        {kColumnCycle, "10", true, false, false, false, ""},
        {kColumnCycle, "10", true, false, true, true, "10"},
        {kColumnData1 + 2, "a", false, false, false, true, "0A"},
        {kColumnData1 + 2, "100", false, false, false, false, ""},
        {kColumnData1, "1", true, false, true, false, ""},
        {kColumnData1, "", true, false, true, true, ""},
    };
    for (const Case& c : cases) {
        // Each case gets a new row and its own copy of the text, because ValidateCell rewrites the
        // text in place.
        SendListEntry row = c.header ? linHeader() : classicRow();
        std::string text = c.text;
        EXPECT_EQ(ValidateCell(text, 1, c.column, row, {c.hex, c.lin}), c.accepted) << c.column << " " << c.text;
        if (c.accepted) {
            EXPECT_EQ(text, c.canonical) << c.column << " " << c.text;
        }
    }
}

// A typed length without a code of its own is rounded up: 10 becomes 12 and 50 becomes 64.
TEST(CellRulesTest, LengthsBeyondEightMakeACanFdRowOfTheNextValidLength)
{
    for (const auto& [typed, length] : {std::pair{"12", 12u}, std::pair{"10", 12u}, std::pair{"50", 64u}}) {
        SendListEntry row = classicRow();
        ASSERT_TRUE(ApplyCell(typed, 1, kColumnLength, row, {}).fdChanged);
        EXPECT_TRUE(row.isFd);
        // Comparing the whole value also shows that the flag for no bit rate switch stays clear.
        EXPECT_EQ(row.lengthFlags, kTimeFd | length);
        EXPECT_EQ(LengthText(row, false), std::to_string(length));
        EXPECT_EQ(row.frame.len, kLenFd | FdLengthCode(length));
    }
}

// 0x800 is the first value beyond 11 bits. The stored identifier carries the flag bit, which
// IdText removes again.
TEST(CellRulesTest, AnIdentifierBeyond11BitsMakesThe29BitRow)
{
    SendListEntry row = classicRow();
    ASSERT_TRUE(ApplyCell("800", 1, kColumnId, row, {true, false}).applied);
    EXPECT_TRUE(row.is29Bit);
    EXPECT_EQ(row.frame.id, kIdFlag29Bit | 0x800);
    EXPECT_EQ(IdText(row, true), "00000800");
    EXPECT_EQ(AttributeText(row, false), "L");
}

TEST(CellRulesTest, TheAttributeBarFitsLengthAndDataToTheFrameKind)
{
    SendListEntry row = classicRow(2);
    row.checked = true;
    row.cycleMs = 20;
    AttributeValues values = AttributesOf(row);
    values.counterMode = 5;  // "Count 32 LE"
    // Counter mode 5 is four bytes wide and the row has only two, so the length must grow to 4.
    ApplyAttributes(row, values, {});
    EXPECT_EQ(LengthText(row, false), "4");
    EXPECT_EQ(AttributeText(row, false), "-c32LE");
    EXPECT_TRUE(row.checked) << "a CAN row keeps its batch check and cycle";
    EXPECT_EQ(row.cycleMs, 20u);

    row.frame.data[0] = 0x11;
    values.isRtr = true;
    // The values still ask for counter mode 5, but a remote frame has no data to count in, so the
    // counter must go.
    ApplyAttributes(row, values, {});
    EXPECT_EQ(row.counterMode, 0);
    // Equality with the bare flag means that the length is 0 as well.
    EXPECT_EQ(row.frame.len, kLenRemote);
    EXPECT_EQ(row.frame.data[0], 0);
    EXPECT_EQ(DataText(row, 0), "");

    SendListEntry wide = classicRow();
    wide.frame.id = 0x12345;
    wide.is29Bit = true;
    values = AttributesOf(wide);
    values.is29Bit = false;
    ApplyAttributes(wide, values, {});
    // An identifier too large for 11 bits is reset to 0, not cut down to 0x345.
    EXPECT_EQ(wide.frame.id, 0u);

    // On LIN a row that is not a header can keep neither batch check nor cycle, unlike the CAN row
    // above.
    SendListEntry response = classicRow(2);
    response.checked = true;
    response.cycleMs = 20;
    ApplyAttributes(response, AttributesOf(response), {false, true});
    EXPECT_FALSE(response.checked);
    EXPECT_EQ(response.cycleMs, 0u);
}

TEST(CellRulesTest, MovesSkipTheButtonsAndWrapWithinTheRow)
{
    EXPECT_EQ(NextColumn(kColumnDescription), kColumnCycle);
    // Going past the last data byte returns to the description of the same row; the functions know
    // only columns, so a change of row is up to the caller.
    EXPECT_EQ(NextColumn(kColumnData8), kColumnDescription);
    EXPECT_EQ(NextColumn(kColumnData1 + 2), kColumnData1 + 3);
    EXPECT_EQ(PreviousColumn(kColumnDescription), kColumnData8);
    EXPECT_EQ(PreviousColumn(kColumnCycle), kColumnDescription);
}

}  // namespace
