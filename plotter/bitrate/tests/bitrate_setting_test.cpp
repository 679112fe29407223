/*
 * Checks how a bit-rate setting moves between its stored text, its 24-byte record and its 32-bit
 * word, how it is compared with the details a net reports, and how the lists of choices are
 * filled. Settings are built through the factories, turned into text, a word or raw bytes, and
 * held against fixed values, so a change in the stored format breaks a test here. The list tests
 * write a small INI file into a scratch folder and let the loader read it.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "bitrate/bitrate_choices.h"
#include "bitrate/bitrate_setting.h"
#include "testsupport/test_folders.h"

namespace {

// Builds a Btv setting by way of fromText, the route that takes phase values, so tests using this
// helper also depend on the parser. Without a data timing the data numbers are zeros.
BitrateSetting timing(bool fd, BitTiming nominal, BitTiming data = {})
{
    // {2,31,8,8} and {1,7,2,2} with fd set become "Btv:FD:2,31,8,8:1,7,2,2:*,0,0".
    QString text = QStringLiteral("Btv:%1:%2,%3,%4,%5:%6,%7,%8,%9:*,0,0")
                       .arg(fd ? "FD" : "CC")
                       .arg(nominal.prescaler)
                       .arg(nominal.tseg1)
                       .arg(nominal.tseg2)
                       .arg(nominal.sjw)
                       .arg(data.prescaler)
                       .arg(data.tseg1)
                       .arg(data.tseg2)
                       .arg(data.sjw);
    return BitrateSetting::fromText("t", text);
}

TEST(BitrateSetting, StoredTextReadsBackEqualWithName)
{
    // Covers the four modes without a data phase, then Btv, Index and Num with one.
    const BitrateSetting cases[] = {
        BitrateSetting::fromIndex("idx", 6, 0),
        BitrateSetting::fromBaud("btr", 0x80000000u | 0x001C),
        BitrateSetting::fromNumeric("num", 250000, 0),
        timing(false, {2, 31, 8, 8}),
        timing(true, {2, 31, 8, 8}, {1, 7, 2, 2}),
        BitrateSetting::fromIndex("fdidx", 2, 17),
        BitrateSetting::fromNumeric("fdnum", 500000, 2000000),
    };
    for (const BitrateSetting& s : cases) {
        SCOPED_TRACE(s.toText().toStdString());
        const BitrateSetting back = BitrateSetting::fromText(s.name(), s.toText());
        EXPECT_TRUE(back == s);
        // operator== ignores the name, so it needs a check of its own.
        EXPECT_EQ(back.name(), s.name());
        EXPECT_EQ(back.vylanBaud(), s.vylanBaud());
    }
}

// Dumps the record byte by byte in memory order. Unlike operator==, this also shows the reserved
// bytes and a data phase that should be zero. Numbers appear with the low byte first: 500000 is
// 0x0007A120 and reads 20A10700.
std::string recordHex(const BitrateSetting& s)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.extendedRecord());
    std::string out;
    for (std::size_t i = 0; i < sizeof(BitrateSettingRecord); ++i)
        out += QString::asprintf("%02X", bytes[i]).toStdString();
    return out;
}

TEST(BitrateSetting, StoredTextsGiveExactRecords)
{
    struct Case {
        const char* text;
        const char* record;  // the 24 bytes of canSetBaudrateX, hexadecimal
        std::uint32_t word;
    };
    // Plain numbers are the signed decimal form of the word: -2147483620 is 0x8000001C, and
    // 537120912 is 0x20000000 + 250000. The record strings read as mode and flags with two bytes
    // each, four zero bytes, then eight bytes for the nominal and eight for the data phase.
    const Case cases[] = {
        {"2", "010000000000000002000000000000000000000000000000", 2},
        {"-2147483620", "02000000000000001C000000000000000000000000000000", 0x8000001C},
        {"537120912", "040000000000000090D00300000000000000000000000000", 0x2003D090},
        {"Btv:FD:2,31,8,8:1,7,2,2:*,0,0", "030001000000000002001F00080008000100070002000200", VYLAN_BAUD_FD},
        {"Btv:CC:2,31,8,8:0,0,0,0:*,0,0", "030000000000000002001F00080008000000000000000000", 0xFFFFFFFF},
        {"Btr:CC:0x001C:0x0000:*,0,0", "02000000000000001C000000000000000000000000000000", 0x8000001C},
        {"Btr:FD:0x001C:0x0100:*,0,0", "02000100000000001C000000000000000001000000000000", VYLAN_BAUD_FD},
        {"Num:FD:500000:2000000:*,0,0", "040001000000000020A107000000000080841E0000000000", VYLAN_BAUD_FD},
        {"Idx:FD:2:17:*,0,0", "010001000000000002000000000000001100000000000000", VYLAN_BAUD_FD},
        {"Zzz:CC:1:2:*,0,0", "000000000000000000000000000000000000000000000000", 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const BitrateSetting s = BitrateSetting::fromText("n", c.text);
        EXPECT_EQ(recordHex(s), c.record);
        EXPECT_EQ(s.vylanBaud(), c.word);
        // The unknown keyword Zzz yields an unset setting, so the round trip is asked of valid
        // ones only.
        if (s.isValid()) {
            EXPECT_TRUE(BitrateSetting::fromText("n", s.toText()) == s);
        }
    }
    // With a data phase the text keeps both register values, as one decimal word has no room for
    // the second.
    EXPECT_EQ(BitrateSetting::fromText("n", "Btr:FD:0x001C:0x0100:*,0,0").toText(), "Btr:FD:0x001C:0x0100:*,0,0");
}

TEST(BitrateSetting, TextForms)
{
    const BitrateSetting btr = BitrateSetting::fromBaud("b", 0x80000000u | 0x001C);
    // A classic register setting is stored as its word in signed decimal, hence the cast:
    // 0x8000001C is written as -2147483620.
    EXPECT_EQ(btr.toText(), QString::number(static_cast<int>(0x8000001Cu)));
    EXPECT_EQ(btr.description(), "Btr $001C");
    const BitrateSetting num = BitrateSetting::fromNumeric("n", 250000, 0);
    EXPECT_EQ(num.toText(), QString::number(0x20000000 | 250000));
    EXPECT_EQ(num.description(), "kbit/s NOM: 250000");

    const BitrateSetting unset;
    EXPECT_EQ(unset.toText(), "2147483647");
    const BitrateSetting back = BitrateSetting::fromText("x", "2147483647");
    // 2147483647 is 0x7FFFFFFF, the unset word. Reading it drops the name passed in, as the next
    // check shows.
    EXPECT_EQ(back.mode(), BitrateSetting::Unset);
    EXPECT_TRUE(back.name().isEmpty());

    const BitrateSetting fd = BitrateSetting::fromText("x", "Btv:FD:2,31,8,8:1,7,2,2:*,0,0");
    EXPECT_EQ(fd.mode(), BitrateSetting::Btv);
    EXPECT_TRUE(fd.isFd());
    EXPECT_EQ(fd.dataTiming().tseg1, 7);
    EXPECT_EQ(fd.description(), "Pre/Ts1/Ts2/Sjw NOM:2,31,8,8 FD:1,7,2,2");
    EXPECT_TRUE(fd.needsExtendedSet());
    EXPECT_FALSE(BitrateSetting::fromText("x", "Btv:CC:2,31,8,8:0,0,0,0:*,0,0").isFd());

    // The monitor's own forms: hexadecimal values and its tail.
    const BitrateSetting monitorBtr = BitrateSetting::fromText("m", "Btr:CC:0x001C:0x0000:*,6,80000000");
    EXPECT_EQ(monitorBtr.mode(), BitrateSetting::Btr);
    EXPECT_EQ(monitorBtr.nominalValue(), 0x1Cu);

    // A data token with fewer numbers keeps the nominal ones.
    const BitrateSetting partial = BitrateSetting::fromText("p", "Btv:FD:2,31,8,8:1,7:*,0,0");
    EXPECT_EQ(partial.dataTiming().tseg2, 8);

    // The first text lacks the tail after the data value, the second has an unknown keyword. Such
    // a text loses its name too, so a caller can't tell from the result which entry failed.
    for (const char* bad : {"Idx:FD:2:17", "Foo:FD:2:17:*,0,0", ""}) {
        const BitrateSetting s = BitrateSetting::fromText("bad", bad);
        EXPECT_EQ(s.mode(), BitrateSetting::Unset) << bad;
        EXPECT_TRUE(s.name().isEmpty()) << bad;
    }
    EXPECT_EQ(BitrateSetting::fromText("x", "-").vylanBaud(), 0u);  // not a number: index 0
    EXPECT_TRUE(BitrateSetting::fromIndex("fd", 2, 17).toText() == "Idx:FD:2:17:*,0,0");
    // Register values may be given in decimal but are written back as four hexadecimal digits.
    EXPECT_EQ(BitrateSetting::fromText("x", "Btr:FD:1:2:*,0,0").toText(), "Btr:FD:0x0001:0x0002:*,0,0");
}

TEST(BitrateSetting, WordsAndModes)
{
    // 0x60000000 has bits 30 and 29 set. Bit 29 selects Num and is removed, while bit 30 stays in
    // the value.
    const BitrateSetting withListen = BitrateSetting::fromBaud("n", 0x60000000u | 125000);
    EXPECT_EQ(withListen.mode(), BitrateSetting::Num);
    EXPECT_EQ(withListen.nominalValue(), 0x40000000u | 125000);
    // The FD word on its own is kept as a table index: it gives the same word back but does not
    // set the FD flag.
    const BitrateSetting fdNumeric = BitrateSetting::fromBaud("FD Numeric", VYLAN_BAUD_FD);
    EXPECT_EQ(fdNumeric.mode(), BitrateSetting::Index);
    EXPECT_FALSE(fdNumeric.isFd());
    EXPECT_EQ(fdNumeric.vylanBaud(), VYLAN_BAUD_FD);
    EXPECT_EQ(BitrateSetting::fromIndex("x", 2, 17).vylanBaud(), VYLAN_BAUD_FD);
    // No word can express phase values, so a classic Btv setting answers 0xFFFFFFFF and has to go
    // through canSetBaudrateX.
    EXPECT_EQ(timing(false, {2, 31, 8, 8}).vylanBaud(), 0xFFFFFFFFu);
    BitrateSetting none = BitrateSetting::fromIndex("x", 2, 0);
    none.clear();
    EXPECT_TRUE(none.isNone());
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.vylanBaud(), VYLAN_NO_BAUDRATE);
    // The name never counts; the data phase only with the FD flag.
    EXPECT_TRUE(BitrateSetting::fromIndex("a", 2, 0) == BitrateSetting::fromBaud("b", 2));
    // Both settings give the same word, VYLAN_BAUD_FD; only the data index tells them apart.
    EXPECT_FALSE(BitrateSetting::fromIndex("a", 2, 17) == BitrateSetting::fromIndex("a", 2, 18));
}

TEST(BitrateSetting, DriverComparison)
{
    BitrateDetails d{};
    d.baud = VYLAN_BAUD_FD;
    d.rate = 500000;
    d.rate_d = 2000000;
    d.mode = VYLAN_BITRATE_MODE_INDEX;
    // Indices 2 and 17 mean 500 and 2000 kbit/s, so they are compared with the reported rates, not
    // with the word.
    EXPECT_TRUE(BitrateSetting::fromIndex("x", 2, 17).matchesDriverBitrate(d));
    EXPECT_FALSE(BitrateSetting::fromIndex("x", 2, 18).matchesDriverBitrate(d));
    // The table ends at index 21, so 22 must fail without a look past its end.
    EXPECT_FALSE(BitrateSetting::fromIndex("x", 22, 17).matchesDriverBitrate(d));
    d.mode = VYLAN_BITRATE_MODE_NUMERIC;
    EXPECT_TRUE(BitrateSetting::fromNumeric("x", 500000, 2000000).matchesDriverBitrate(d));
    // The same details matched one step earlier; a nonzero valid field alone must turn them down.
    d.valid = -1;
    EXPECT_FALSE(BitrateSetting::fromNumeric("x", 500000, 2000000).matchesDriverBitrate(d));

    // 80 MHz, 500 kbit/s with 1 + 31 + 8 quanta: prescaler 4.
    BitrateDetails t{};
    // The extra bit 30 beside the FD word must not spoil the match.
    t.baud = 0x40000000u | VYLAN_BAUD_FD;
    t.clock = 80000000;
    t.rate = 500000;
    // The quanta before the sample point include the sync quantum: 32 is 1 + tseg1 of 31, and 8 in
    // the data phase is 1 + 7. The prescaler follows from the clock: 80000000 / (500000 * 40) = 4.
    t.tq_pre_sp = 32;
    t.tq_post_sp = 8;
    t.sjw = 8;
    t.tq_pre_sp_d = 8;
    t.tq_post_sp_d = 2;
    t.sjw_d = 2;
    t.mode = VYLAN_BITRATE_MODE_TIMING;
    EXPECT_TRUE(timing(true, {4, 31, 8, 8}, {1, 7, 2, 2}).matchesDriverBitrate(t));
    EXPECT_FALSE(timing(true, {3, 31, 8, 8}, {1, 7, 2, 2}).matchesDriverBitrate(t));
    EXPECT_TRUE(timing(false, {9, 31, 8, 8}).matchesDriverBitrate(t));  // classic: segments only
    // Swapping the segments keeps the total of 40 quanta but moves the sample point, so it must
    // not match.
    EXPECT_FALSE(timing(false, {9, 8, 31, 8}).matchesDriverBitrate(t));

    // A zeroed record: no prescaler to compare, and no division by zero.
    BitrateDetails zeroed{};
    zeroed.baud = VYLAN_BAUD_FD;
    zeroed.mode = VYLAN_BITRATE_MODE_TIMING;
    EXPECT_FALSE(timing(true, {4, 31, 8, 8}, {1, 7, 2, 2}).matchesDriverBitrate(zeroed));

    BitrateDetails classic{};
    // For a classic net the reported word itself decides: index 2 is word 2.
    classic.baud = 2;
    EXPECT_TRUE(BitrateSetting::fromIndex("x", 2, 0).matchesDriverBitrate(classic));
    EXPECT_FALSE(BitrateSetting().matchesDriverBitrate(classic));
}

// Replaces the file's content. The temporary stream is closed at the end of the statement, so the
// text is on disk before the loader opens it.
void writeIni(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

TEST(BitrateChoices, MonitorBitratesOnlyWhenEdited)
{
    const std::string ini = (orvek::test::makeScratchFolder() / "Lumora.ini").string();
    QList<BitrateSetting> choices;
    EXPECT_FALSE(loadMonitorBitrates(choices, ini));  // no file

    // The entry is well formed, yet with fd_edited=0 the loader must leave the list alone.
    writeIni(ini, "[bitrates]\r\nfd_edited=0\r\nnum=1\r\nbr001_select=A\r\nbr001_para=Idx:FD:2:17:*,0,0\r\n");
    EXPECT_FALSE(loadMonitorBitrates(choices, ini));
    EXPECT_TRUE(choices.isEmpty());

    // num promises far more entries than exist. Of the four present, br002 is skipped for its
    // empty name and br003 for its unknown keyword, leaving two. The different tail of br001 has
    // no effect on the setting.
    writeIni(ini, "[bitrates]\r\nfd_edited=1\r\nnum=5000\r\n"
                  "br001_select=Fast\r\nbr001_para=Idx:FD:2:17:*,6,80000000\r\n"
                  "br002_select=\r\nbr002_para=Idx:FD:2:18:*,0,0\r\n"
                  "br003_select=Bad\r\nbr003_para=Foo:FD:2:18:*,0,0\r\n"
                  "br004_select=Slow\r\nbr004_para=Num:CC:125000:0:*,0,0\r\n");
    EXPECT_TRUE(loadMonitorBitrates(choices, ini));
    ASSERT_EQ(choices.size(), 2);
    EXPECT_EQ(choices[0].name(), "Fast");
    EXPECT_TRUE(choices[0] == BitrateSetting::fromIndex("", 2, 17));
    EXPECT_EQ(choices[1].vylanBaud(), 0x20000000u | 125000);
}

TEST(BitrateChoices, BuiltInFdChoices)
{
    QList<BitrateSetting> choices;
    appendFdBitrateChoices(choices);
    // Names and positions are both fixed here, so inserting a choice in the middle breaks the
    // checks below.
    ASSERT_EQ(choices.size(), 10);
    EXPECT_EQ(choices[0].name(), "FD Numeric");
    EXPECT_EQ(choices[0].vylanBaud(), VYLAN_BAUD_FD);
    EXPECT_EQ(choices[4].name(), "FD 500-2000");
    EXPECT_TRUE(choices[4] == BitrateSetting::fromIndex("", 2, 17));
    EXPECT_TRUE(choices[9] == BitrateSetting::fromIndex("", 0, 20));
}

}  // namespace
