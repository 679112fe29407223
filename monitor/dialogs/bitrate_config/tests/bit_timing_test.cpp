/*
 * Checks the bit timing arithmetic, the warnings for doubtful entries, and the texts that describe
 * nets, entries and index values. The three builders make entries for index, numeric and timing
 * modes, and the larger tests run tables of them against exact strings. Spaces and line breaks in
 * the expected texts count, so a change of layout in the formatting shows up here too.
 */
#include "dialogs/bit_timing.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace bitrateconfig;
using processing::BitrateEntry;

constexpr std::uint32_t kClock = 80000000;  // the virtual net's controller

// A negative data value makes a classic entry, and 0 or more makes an FD entry. The parameter is
// 64 bits wide so that -1 stays apart from every 32-bit value; 0 must remain usable, as it is a
// real index.
BitrateEntry indexEntry(std::uint32_t nominal, std::int64_t data = -1)
{
    BitrateEntry entry;
    entry.setting.mode = VYLAN_BITRATE_MODE_INDEX;
    entry.setting.nominal.value = nominal;
    if (data >= 0) {
        entry.setting.flags = VYLAN_BITRATE_FLAG_FD;
        entry.setting.data.value = std::uint32_t(data);
    }
    return entry;
}

BitrateEntry numericEntry(std::uint32_t nominal, std::int64_t data = -1)
{
    // Index and numeric entries keep their numbers in the same fields, so only the mode has to
    // change.
    BitrateEntry entry = indexEntry(nominal, data);
    entry.setting.mode = VYLAN_BITRATE_MODE_NUMERIC;
    return entry;
}

BitrateEntry timingEntry(BitTiming nominal, std::optional<BitTiming> data = std::nullopt)
{
    BitrateEntry entry;
    // A bit timing gives a rate only together with a clock, so unlike the other builders this one
    // sets it.
    entry.controllerClock = kClock;
    entry.setting.mode = VYLAN_BITRATE_MODE_TIMING;
    entry.setting.nominal.timing = nominal;
    if (data) {
        entry.setting.flags = VYLAN_BITRATE_FLAG_FD;
        entry.setting.data.timing = *data;
    }
    return entry;
}

TEST(BitTiming, RateQuantumAndSamplePointAtTheVirtualNetsClock)
{
    // The fields are texts, as typed by the user. First row: BRP 2 at 80 MHz makes a quantum of 25
    // ns, 1 + 31 + 8 make 40 quanta, and the sample point lies at 32 / 40 = 80 %. 40 * 25 ns is
    // 1000 ns, hence 1000 kbit/s, or half of that without FD. A zero BRP gives a message but no
    // tool tip, and an empty field leaves both texts empty.
    struct Case {
        const char* brp;
        const char* tseg1;
        const char* tseg2;
        bool fd;
        const char* text;
        const char* tip;
    } cases[] = {
        {"2", "31", "8", true, "   1000.00 kbit/s ", "Tq[ns]:        25.0\nNumber quanta: 40\nSample  point: 80.0%"},
        // A classic controller counts two clock periods per quantum.
        {"2", "31", "8", false, "    500.00 kbit/s ", "Tq[ns]:        25.0\nNumber quanta: 40\nSample  point: 80.0%"},
        {"2", "5", "2", true, "   5000.00 kbit/s ", "Tq[ns]:        25.0\nNumber quanta: 8\nSample  point: 75.0%"},
        {"10", "13", "2", false, "    250.00 kbit/s ", "Tq[ns]:        125.0\nNumber quanta: 16\nSample  point: 87.5%"},
        {"3", "10", "4", true, "   1777.78 kbit/s ", "Tq[ns]:        37.5\nNumber quanta: 15\nSample  point: 73.3%"},
        {"0", "31", "8", true, "invalid BRP = 0  ", ""},
        {"", "31", "8", true, "", ""},
        {"2", "31", "", false, "", ""},
    };
    for (const Case& c : cases) {
        // The clock is the same for each row, so the rows differ only in the three fields and the
        // FD mode.
        const BitTimingTexts texts = CalcBitTiming(c.brp, c.tseg1, c.tseg2, kClock, c.fd);
        EXPECT_EQ(texts.text, c.text) << c.brp << "," << c.tseg1 << "," << c.tseg2;
        EXPECT_EQ(texts.toolTip, c.tip) << c.brp << "," << c.tseg1 << "," << c.tseg2;
    }
}

TEST(BitTiming, EachWarningOfTheEntryCheck)
{
    // The expected text also fixes which warning wins when several could apply. The timing limits
    // depend on FD: 2,31,8,8 is out of range for a classic entry, where TSEG1 ends at 16, but fine
    // with a data part, where it ends at 254. BRP 512 with 16 quanta passes the classic range, yet
    // yields 80000000 / (2 * 512 * 16), about 4883 bit/s, and so counts as low.
    struct Case {
        BitrateEntry entry;
        const char* warning;
    } cases[] = {
        {indexEntry(2), ""},
        {indexEntry(17), "Possibly unsupported index value."},
        {indexEntry(4, 19), ""},
        {indexEntry(0, 0), "Identical index for arb and data possibly unsupported by driver."},
        {indexEntry(7, 19), "Possibly unsupported index value(s)."},
        {indexEntry(2, 1), "Possibly unsupported index value(s)."},
        {indexEntry(2, 6), "The data bitrate must be higher than the nominal bitrate."},
        // 10 Mbit/s is named before the pair is looked at.
        {indexEntry(4, 21), "High bitrate (10 mbit/s)"},
        {indexEntry(4, 20), "Possibly unsupported CAN FD bitrate combination."},
        {numericEntry(0), "Invalid bitrate"},
        {numericEntry(4999), "Low bitrate"},
        {numericEntry(1600001), "High bitrate"},
        {numericEntry(500000), ""},
        {timingEntry({10, 13, 2, 1}), ""},
        // Value faults of a bit timing replace the rate's warning.
        {timingEntry({0, 13, 2, 1}), "TSEG1/2, SJW, BRP must not be zero"},
        {timingEntry({1, 13, 2, 0}), "TSEG1/2, SJW, BRP must not be zero"},
        {timingEntry({2, 31, 8, 8}), "Range: TSEG1/2[1-16] [1-8] SJW[1-4] BRP[1-512]"},
        {timingEntry({513, 13, 2, 1}), "Range: TSEG1/2[1-16] [1-8] SJW[1-4] BRP[1-512]"},
        {timingEntry({10, 13, 2, 3}), "SJW must be lower/equal than TSEG2"},
        {timingEntry({512, 13, 2, 1}), "Low bitrate"},
        {numericEntry(0, 2000000), "Invalid bitrate(s)"},
        {numericEntry(1000000, 500000), "The data bitrate must be higher than the nominal bitrate."},
        {numericEntry(500000, 500000), "Identical bitrate for arb and data possibly unsupported by driver."},
        {numericEntry(4000, 2000000), "Low bitrate"},
        {numericEntry(500000, 10000000), "High bitrate"},
        {numericEntry(500000, 2000000), ""},
        {timingEntry({2, 31, 8, 8}, BitTiming{2, 5, 2, 2}), ""},
        // Equal rates of a bit timing are no warning.
        {timingEntry({2, 31, 8, 8}, BitTiming{2, 31, 8, 8}), ""},
        {timingEntry({2, 31, 8, 8}, BitTiming{2, 5, 0, 2}), "TSEG1/2, SJW, BRP must not be zero"},
        {timingEntry({2, 255, 8, 8}, BitTiming{2, 5, 2, 2}), "Range: TSEG1/2[1-254] [1-255] SJW[1-128] BRP[1-256]"},
        {timingEntry({2, 31, 8, 8}, BitTiming{2, 5, 2, 3}), "SJW must be lower/equal than TSEG2"},
    };
    for (const Case& c : cases) {
        const BitrateSettingRecord& s = c.entry.setting;
        // The table has no row names, so the message prints the entry's mode, flags and values to
        // tell which row failed.
        EXPECT_EQ(CheckEntry(&c.entry), c.warning)
            << "mode " << s.mode << " flags " << s.flags << " nominal " << s.nominal.value << " data " << s.data.value;
    }
    // Register values are not judged, and a null entry, as with no selection, gives an empty text
    // and no failure.
    BitrateEntry btr;
    btr.setting.mode = VYLAN_BITRATE_MODE_BTR;
    EXPECT_EQ(CheckEntry(&btr), "");
    EXPECT_EQ(CheckEntry(nullptr), "");
}

TEST(BitTiming, NetAndScopeTexts)
{
    // Both nets print their clock in MHz, but only the first has the FD remark; the controller
    // name follows from the type number in the last field.
    const NetRecord fd{"VIRTUAL CAN", 0x28862, kClock, 13};
    EXPECT_EQ(FormatNetText(42, fd), " Net 42: VIRTUAL CAN, controller: MCAN  80.0 MHz, CAN FD enabled");
    const NetRecord classic{"OLD CAN", 0x2, 16000000, 0x100};
    EXPECT_EQ(FormatNetText(7, classic), " Net 7: OLD CAN, controller: SJA1000  16.0 MHz");

    // A register entry holds for one controller at one clock, so its scope names both.
    BitrateEntry btr;
    btr.setting.mode = VYLAN_BITRATE_MODE_BTR;
    btr.controllerClock = 16000000;
    btr.controllerType = 10;
    EXPECT_EQ(FormatEntryScope(btr), "FLEXCAN,  16.0 MHz");
    // A bit timing depends on the clock but not on the controller, so only the frequency is named.
    EXPECT_EQ(FormatEntryScope(timingEntry({2, 31, 8, 8}, BitTiming{2, 5, 2, 2})),
              "all controllers, 80.0 MHz, CAN-FD enabled");
    // Index and numeric entries hold for any controller and clock; the FD remark is added only
    // where the flag is set.
    EXPECT_EQ(FormatEntryScope(indexEntry(2)), "all controllers, all frequencies");
    EXPECT_EQ(FormatEntryScope(numericEntry(500000, 2000000)), "all controllers, all frequencies, CAN-FD enabled");
    // The automatic mode has no scope to describe and gives an empty text.
    BitrateEntry automatic;
    automatic.setting.mode = VYLAN_BITRATE_MODE_AUTO;
    EXPECT_EQ(FormatEntryScope(automatic), "");
}

TEST(BitTiming, IndexItemsAndFieldNumbers)
{
    // Item texts start with the index and a colon. Rates are given in kB/s, with a decimal only
    // where needed: 83.3 but 1000.
    EXPECT_EQ(IndexItemText(0), "0: 1000 kB/s");
    EXPECT_EQ(IndexItemText(16), "16: 83.3 kB/s");
    EXPECT_EQ(IndexItemText(21), "21: 10000 kB/s");
    // Reading stops at the first character that is no digit, so the index can be recovered from
    // its own item text. Empty text, or text that starts with another character, gives 0.
    EXPECT_EQ(DecimalOfText(IndexItemText(14)), 14u);
    EXPECT_EQ(DecimalOfText(""), 0u);
    EXPECT_EQ(DecimalOfText("x1"), 0u);
    // Hexadecimal digits are taken without a prefix and in lower case.
    EXPECT_EQ(HexOfText("1c"), 0x1Cu);
}

}  // namespace
