/*
 * Drives the curve configuration table through its text and index accessors and compares what the
 * cells show with the values derived from them. Each test gets a fresh fixture with an emptied
 * settings file, two preset nets and one default row, then goes through identifiers, masks, bit
 * rates or net lists. The steps inside a test build on each other, because they keep changing the
 * same row. The bit rate and net lists depend on whether the table has rows, so adding and
 * clearing rows at the right moment matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "config/curve_config.h"
#include "win/folders.h"

namespace {

class CurveConfigTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Opening with trunc is enough to empty the file; nothing is written to it.
        const std::ofstream emptied(win::appDataFolder() / "Lumora.ini", std::ios::trunc);  // no user bit rates
        // The nets have to be preset before the first row is added, since a preset is ignored once
        // rows exist.
        config.presetNetList({QStringLiteral("0: first"), QStringLiteral("42: virtual")});
        config.addCurveRow(0);
    }
    CurveConfig config;
};

TEST_F(CurveConfigTest, NewRowDefaults)
{
    EXPECT_EQ(config.nameText(0), QStringLiteral("NewName"));
    EXPECT_EQ(config.netComboText(0), QStringLiteral("0: first"));
    EXPECT_EQ(config.cellText(0, ColBaud), QStringLiteral("DEFAULT"));
    EXPECT_FALSE(config.btrColumnVisible());
    EXPECT_EQ(config.idText(0), QStringLiteral("0"));
    EXPECT_FALSE(config.is29BitId(0));
    EXPECT_EQ(config.posText(0), QStringLiteral("1"));
    EXPECT_EQ(config.cellText(0, ColDataType), QStringLiteral("Integer8"));
    EXPECT_EQ(config.maskText(0), QString());
    EXPECT_EQ(config.cellText(0, ColIntMot), QStringLiteral("Intel"));
    EXPECT_EQ(config.cellText(0, ColAxis), QStringLiteral("Left"));
    EXPECT_EQ(config.cellText(0, ColRawMin), QStringLiteral("-128"));
    EXPECT_EQ(config.cellText(0, ColRawMax), QStringLiteral("127"));
    EXPECT_EQ(config.cellText(0, ColValueMin), QStringLiteral("-100"));
    EXPECT_EQ(config.cellText(0, ColValueMax), QStringLiteral("100"));
    // The value range -100..100 spans 200 and the Integer8 raw range -128..127 spans 255. The
    // offset makes raw 127 give exactly 100, which comes to about 0.392.
    const double scale = 200.0 / 255;
    EXPECT_EQ(config.scaleText(0), cellNumberText(scale));
    EXPECT_EQ(config.offsetText(0), cellNumberText(100 - 127 * scale));
    EXPECT_TRUE(config.isCurveEnabled(0));
    EXPECT_EQ(config.styleIndex(0), 0);
    // Only the length is checked, that of a #RRGGBB name, so the test does not depend on the
    // colour a new row gets.
    EXPECT_EQ(config.rowColorName(0).size(), 7);

    // Type 6 is Real32. Its default scaling is the plain factor 1 and offset 0, not one derived
    // from an integer range.
    config.setDataTypeIndex(0, 6);
    config.applyDefaultScaling(0);
    EXPECT_EQ(config.scaleText(0), QStringLiteral("1"));
    EXPECT_EQ(config.offsetText(0), QStringLiteral("0"));
    EXPECT_EQ(config.cellText(0, ColRawMax), QStringLiteral("1"));

    // An unreadable scale and an empty minimum are both filled in by completeScaling. With scale 1
    // and the offset 0 left from above, the raw minimum becomes (-100 - 0) / 1 = -100.
    config.setCellText(0, ColScale, QStringLiteral("x"));
    config.setCellText(0, ColValueMin, QString());
    config.completeScaling(0);
    EXPECT_EQ(config.scaleText(0), QStringLiteral("1.0"));
    EXPECT_EQ(config.cellText(0, ColValueMin), QStringLiteral("-100.0"));
    EXPECT_EQ(config.cellText(0, ColRawMin), QStringLiteral("-100"));
    // Outside the table nothing is read or written.
    config.setCellText(5, ColName, QStringLiteral("x"));
    EXPECT_EQ(config.cellText(5, ColName), QString());
    // The row exists here, but the column does not; that too reads as an empty text.
    EXPECT_EQ(config.cellText(0, 22), QString());
}

TEST_F(CurveConfigTest, IdentifiersAndMasks)
{
    // Text, 29-bit flag and expected value. The prefix decides the base, so "010" is octal 8;
    // unreadable text counts as 0. The flag adds bit 29, which keeps 29-bit identifier 0 apart
    // from 11-bit identifier 0.
    const std::tuple<const char*, bool, std::uint32_t> ids[] = {
        {"0x123", false, 0x123}, {"291", false, 291}, {"010", false, 8}, {"zz", false, 0}, {"0", true, 0x20000000},
    };
    for (const auto& [text, ext, value] : ids) {
        config.setIdText(0, QString::fromLatin1(text));
        config.set29BitId(0, ext);
        EXPECT_EQ(config.idValue(0), value) << text;
    }
    // The highest 29-bit identifier, 0x1FFFFFFF, is the limit: one more, a negative number or junk
    // becomes "0". Hex text gets a lower-case prefix and upper-case digits, while decimal and
    // octal text stays as typed.
    const std::pair<const char*, const char*> normalized[] = {
        {"0x1fffffff", "0x1FFFFFFF"},
        {"0X1a", "0x1A"},
        {"0x20000000", "0"},
        {"4294967295", "0"},
        {"-1", "0"},
        {"junk", "0"},
        {"291", "291"},
        {"010", "010"},
    };
    for (const auto& [text, shown] : normalized)
        EXPECT_EQ(normalizedIdText(QString::fromLatin1(text)), QString::fromLatin1(shown)) << text;
    // A mask of zero means no mask, the same as an empty or unreadable cell, so all 64 bits are
    // let through.
    const std::pair<const char*, std::uint64_t> masks[] = {
        {"0x00FF", 0xFF}, {"0377", 255}, {"0", ~0ull}, {"", ~0ull}, {"junk", ~0ull}, {"0x1F0", 0x1F0},
    };
    for (const auto& [text, value] : masks) {
        config.setMaskCellText(0, QString::fromLatin1(text));
        EXPECT_EQ(config.maskValue(0), value) << text;
    }
    // Mask, data type, decimal flag and expected cell text. A mask that covers the whole width of
    // the type is shown as empty: for the one-byte type 0 both 0xFF and 0x1FF do. Bits above the
    // width are dropped, so 0x10000000F for the four-byte type 5 shows as 0xF, but type 9 is not a
    // known type and its mask stays whole.
    const std::tuple<std::uint64_t, int, bool, const char*> shown[] = {
        {0xFF, 0, false, ""},       {0x1F0, 2, false, "0x1F0"},     {0x1F0, 2, true, "496"}, {0, 3, false, ""},
        {0x1FF, 0, false, ""},      {0xF0, 1, true, "240"},         {~0ull, 7, false, ""},   {0x1FF, 9, false, "0x1FF"},
        {0xFFFFFFFF, 6, false, ""}, {0x10000000F, 5, false, "0xF"},
    };
    for (const auto& [mask, type, decimal, text] : shown) {
        config.setMaskText(0, mask, type, decimal);
        EXPECT_EQ(config.maskText(0), QString::fromLatin1(text)) << std::hex << mask << " type " << type;
    }
}

TEST_F(CurveConfigTest, BitratesOfARow)
{
    // Looks the entry up at the time of the call, because merging and clearing change the list of
    // choices.
    const auto choice = [&](int entry) { return config.bitrateChoices().settings[entry]; };
    // Switched to "BTR01": the register value comes from the "BTR$ / Num" column.
    config.setRowBitrate(0, choice(kBtrChoice), true);
    EXPECT_EQ(config.cellText(0, ColBtr), QStringLiteral("0000"));
    EXPECT_EQ(config.cellText(0, ColBtrKind), QStringLiteral("btr"));
    EXPECT_TRUE(config.btrCellEditable(0));
    EXPECT_TRUE(config.btrColumnVisible());
    config.setCellText(0, ColBtr, QStringLiteral("1c"));
    // The cell is read as hex even without a prefix: "1c" gives 0x1C, and bit 31 marks the word as
    // a register value.
    EXPECT_EQ(config.bitrateSetting(0).vylanBaud(), 0x8000001Cu);
    // Setting the row to its own setting rewrites the typed text in the normal form, four
    // upper-case hex digits.
    config.setRowBitrate(0, config.bitrateSetting(0), false);
    EXPECT_EQ(config.cellText(0, ColBtr), QStringLiteral("001C"));

    config.setRowBitrate(0, choice(kNumericChoice), false);
    EXPECT_EQ(config.cellText(0, ColBtr), QStringLiteral(".0"));
    config.setCellText(0, ColBtr, QStringLiteral("125.5"));
    // The cell is in kbit/s and the word in bit/s: 125.5 becomes 125500, with bit 29 marking a
    // numeric rate.
    EXPECT_EQ(config.bitrateSetting(0).vylanBaud(), 0x20000000u | 125500);
    config.setCellText(0, ColBtr, QStringLiteral("300000"));
    // 300000 kbit/s would be 300000000 bit/s, more than the 28 bits for the rate can hold. It is
    // limited to 0x0FFFFFFF = 268435455, so the number cannot spill into the marker bits; written
    // back, it reads 268435.455.
    EXPECT_EQ(config.bitrateSetting(0).vylanBaud(), 0x2FFFFFFFu);
    config.setRowBitrate(0, config.bitrateSetting(0), true);
    EXPECT_EQ(config.cellText(0, ColBtr), QStringLiteral("268435.455"));
    config.setCellText(0, ColBtr, QStringLiteral("none"));
    // Unreadable text gives rate 0, but the word keeps its numeric marker.
    EXPECT_EQ(config.bitrateSetting(0).vylanBaud(), 0x20000000u);
    // A negative rate (from a file) never becomes another kind of word.
    config.setCellText(0, ColBtr, QStringLiteral("-5"));
    EXPECT_EQ(config.bitrateSetting(0).vylanBaud(), 0x20000000u);

    // CAN FD and bit-timing settings are found by equality; unknown ones show "DEFAULT".
    config.setRowBitrate(0, BitrateSetting::fromIndex({}, 2, 18), false);
    EXPECT_EQ(config.cellText(0, ColBaud), QStringLiteral("FD 500-4000"));
    EXPECT_EQ(config.cellText(0, ColBtr), QStringLiteral("-----"));
    EXPECT_EQ(config.cellText(0, ColBtrKind), QStringLiteral("index"));
    // The only row now holds an index setting, so no row needs the register or number column.
    EXPECT_FALSE(config.btrColumnVisible());
    const BitrateSetting timing =
        BitrateSetting::fromText(QStringLiteral("T"), QStringLiteral("Btv:FD:2,31,8,8:1,7,2,2:*,0,0"));
    config.setRowBitrate(0, timing, true);
    EXPECT_EQ(config.cellText(0, ColBaud), QStringLiteral("DEFAULT"));
    config.mergeBitrateChoices({timing});  // rows exist: nothing merged
    EXPECT_EQ(config.bitrateChoices().names.size(), config.bitrateChoices().fixedCount);
    // Merging needs an empty table, so the row goes first.
    config.clearTable();
    config.mergeBitrateChoices({timing, BitrateSetting::fromIndex(QStringLiteral("500.0"), 2, 0)});
    // Two settings are offered but one is added: "500.0" equals a fixed choice and is not listed
    // twice.
    EXPECT_EQ(config.bitrateChoices().names.size(), config.bitrateChoices().fixedCount + 1);
    config.addCurveRow(0);
    config.setRowBitrate(0, timing, true);
    EXPECT_EQ(config.cellText(0, ColBaud), QStringLiteral("T"));
    EXPECT_TRUE(config.bitrateSetting(0) == timing);
    config.clearTable();
    // Clearing the table also drops the merged choices and leaves the fixed ones.
    EXPECT_EQ(config.bitrateChoices().names.size(), config.bitrateChoices().fixedCount);
}

TEST_F(CurveConfigTest, NetLists)
{
    CanNetTable nets;
    nets[0].found = true;
    std::memcpy(nets[0].status.boardid, "CAN_PHANT_CAN1", 14);  // 14 characters, no terminator
    nets[2].found = true;
    std::memcpy(nets[2].status.boardid, "Other", 6);
    config.setNetComboIndex(0, 1);  // net 42
    config.addCurveRow(1);
    // A text that is not in the list leaves the row with no selection, index -1.
    config.selectNetByText(1, QStringLiteral("5: gone"));
    EXPECT_EQ(config.netComboIndex(1), -1);
    config.presetNetList({QStringLiteral("5")});  // rows exist: ignored
    config.setNetComboIndex(1, 0);
    // The refilled list holds the nets found, their board names shortened from "CAN_PHANT_CAN1" to
    // "PHANT1". Net 42 was not found but row 0 uses it, so it stays as "not avail.".
    config.fillNetCombos(nets);
    EXPECT_EQ(config.netList(),
              (QStringList{QStringLiteral("0: PHANT1"), QStringLiteral("2: Other"), QStringLiteral("42: not avail.")}));
    // Rows keep their net by number, not by list position: net 42 moved from index 1 to index 2.
    EXPECT_EQ(config.netNumber(0), 42);
    EXPECT_EQ(config.netNumber(1), 0);

    // The number ends at the first colon, and a text without a colon is read whole. Empty or
    // non-numeric text gives 0, which is also a real net number.
    EXPECT_EQ(leadingNumber(QStringLiteral("3: x:y")), 3);
    EXPECT_EQ(leadingNumber(QStringLiteral("17")), 17);
    EXPECT_EQ(leadingNumber(QString()), 0);
    EXPECT_EQ(leadingNumber(QStringLiteral("a: 3")), 0);
    EXPECT_EQ(netEntryText(4, QString()), QStringLiteral("4"));
}

}  // namespace
