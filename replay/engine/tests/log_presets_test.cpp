/*
 * Checks how the bitrate, net number and calculation rates that a log or project brings along are
 * turned into a position in the window's list of bitrate choices. The fixture builds that list
 * anew for each test, and its helpers wrap a few header lines or values into a complete text or
 * binary header and parse it. Project values are then applied on top of presets already read from
 * a header. Parsing and applying work against the same choice list, and applying may append to it,
 * so positions are asked for by name or index method where possible.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "replay/log_presets.h"
#include "testsupport/test_folders.h"

namespace replay {
namespace {

class Presets : public ::testing::Test {
protected:
    // The fixture does not write none.ini, so the list holds what is built without a user's
    // settings; the count of 30 rests on that.
    void SetUp() override { choices.build((orvek::test::makeScratchFolder() / "none.ini").string()); }

    LogPresets fromText(const QString& lines)
    {
        // The title line mentions the tags in its own text. A parser that looked for them
        // anywhere, instead of at the start of a line, would stop here and miss the real lines.
        LogPresets p;
        parseTextLogHeader(choices, QStringLiteral("[--] title [C2] [C6] [SC]\n") + lines, p);
        return p;
    }
    LogPresets fromBinary(std::uint32_t word, const BitrateDetails& details = {})
    {
        // The bitrate word lies at byte 58, the net number at 77 and the bitrate details at 1853.
        // None of these offsets is a multiple of 4, hence memcpy instead of writes through typed
        // pointers.
        std::vector<std::uint8_t> record(2093, 0);
        std::memcpy(record.data() + 58, &word, 4);
        const std::int32_t net = 3;
        std::memcpy(record.data() + 77, &net, 4);
        std::memcpy(record.data() + 1853, &details, sizeof details);
        LogPresets p;
        parseBinaryLogHeader(choices, record, p);
        return p;
    }
    // Gives -1 for a name that is not in the list, the same value that parsing uses for no match,
    // so a misspelt name can hide in a comparison.
    int position(const char* name) const { return choices.names().indexOf(QString::fromLatin1(name)); }

    BitrateChoiceList choices;
};

TEST_F(Presets, TheChoiceListOfTheWindow)
{
    ASSERT_EQ(choices.size(), 30);
    EXPECT_EQ(choices.at(0).name(), "DEFAULT");
    EXPECT_EQ(choices.at(choices.btrIndex()).name(), "BTR01");
    EXPECT_EQ(choices.at(choices.numericIndex()).name(), "Numeric kbit/s");
    EXPECT_EQ(choices.at(choices.index1600()).name(), "1600");
    EXPECT_EQ(choices.at(choices.firstExtraIndex()).name(), "FD Numeric");
    EXPECT_TRUE(choices.allowsFd(0));
    EXPECT_FALSE(choices.allowsFd(1));
    EXPECT_FALSE(choices.allowsFd(choices.firstExtraIndex()));  // "FD Numeric" carries no CAN FD flag
    EXPECT_TRUE(choices.allowsFd(position("FD 500-2000")));

    EXPECT_EQ(choices.current(choices.btrIndex(), "2F0009", 0).vylanBaud(), 0x802F0009u);
    // Text that is no hex number leaves the register value 0 under the 0x80000000 mark.
    EXPECT_EQ(choices.current(choices.btrIndex(), "xyz", 0).vylanBaud(), 0x80000000u);
    EXPECT_EQ(choices.current(choices.numericIndex(), {}, 83.5).vylanBaud(), 0x20000000u + 83500);
    // 83.3 has no exact binary form, so a conversion to bit/s that cut off instead of rounding
    // could end at 83299.
    EXPECT_EQ(choices.current(choices.numericIndex(), {}, 83.3).vylanBaud(), 0x20000000u + 83300);
    EXPECT_EQ(choices.current(-1, {}, 0).mode(), BitrateSetting::Unset);
    EXPECT_EQ(standardBitrateIndex(166.6), -1);
    EXPECT_EQ(standardBitrateIndex(66.6), 8);
}

TEST_F(Presets, TextHeaders)
{
    struct Case {
        const char* lines;
        const char* choice;
        const char* btr;
        double numeric, nominal, data;
        int net;
    };
    // A rate outside the standard table, such as 166.6, falls to the numeric choice and is the one
    // case that fills numeric. Details without a rate, as in BTR[001C hex], give a nominal rate of
    // 0. The 250.00 kbit/s beside AUTO is not taken over: the nominal rate stays at 1000.
    const Case cases[] = {
        {"[C2] Bitrate:\t66.6\n", "66.6", "", 0, 1000, 0, 0},
        {"[C2] Bitrate:\t166.6\n[C1] Net number:\t 12\n", "Numeric kbit/s", "", 166.6, 1000, 0, 12},
        {"[C2] Bitrate:\t1000\n[C6] Bitrate details:\t1000.00 kbit/s+0.00% x\n", "1000", "", 0, 1000, 0, 0},
        {"[C2] Bitrate:\t1600.0\n", "1600", "", 0, 1000, 0, 0},
        {"[C2] Bitrate:\t001C - LISTEN\n[C6] Bitrate details:\tBTR[001C hex]\n", "BTR01", "001C", 0, 0, 0, 0},
        {"[C2] Bitrate:\tCAN FD\n[C6] Bitrate details:\t500.00-2000.00 kbit/s x,TSEG[1/2],SJW[1],DTSEG[1/2],DSJW[1] "
         "FLAGS[0 hex]\n",
         "FD 500-2000", "", 0, 500, 2000, 0},
        {"[C2] Bitrate:\tAUTO\n[C6] Bitrate details:\t250.00 kbit/s\n", "DEFAULT", "", 0, 1000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        const LogPresets p = fromText(QString::fromLatin1(c.lines));
        EXPECT_EQ(p.bitratePosition, position(c.choice));
        EXPECT_EQ(p.btrText, QString::fromLatin1(c.btr));
        EXPECT_DOUBLE_EQ(p.numericKbit, c.numeric);
        EXPECT_DOUBLE_EQ(p.calcNominalKbit, c.nominal);
        EXPECT_DOUBLE_EQ(p.calcDataKbit, c.data);
        EXPECT_EQ(p.net, c.net);
    }
}

TEST_F(Presets, CanFdTextHeaderFoundByItsBitTiming)
{
    // No table-index or numeric choice holds 500-3000; the bit timing with
    // the controller clock finds the user's bit-timing choice.
    const int added = choices.append(BitrateSetting::fromText("Mine", "Btv:FD:2,62,17,17:2,30,9,9:*,0,0"));
    const LogPresets p =
        fromText("[C2] Bitrate:\tCAN FD\n"
                 "[C6] Bitrate details:\t500.00-3000.00 kbit/s Nuvicore,TSEG[62/17],SJW[17],DTSEG[30/9],"
                 "DSJW[9] FLAGS[0 hex]\n"
                 "[SC] Controller:\tNuvicore,80.0 MHz\n");
    EXPECT_EQ(p.bitratePosition, added);
    // The appended choice is still in the list, but without the bit timing and the controller line
    // the rates alone do not find it.
    const LogPresets none = fromText("[C2] Bitrate:\tCAN FD\n[C6] Bitrate details:\t500.00-3000.00 kbit/s\n");
    EXPECT_EQ(none.bitratePosition, -1);
}

TEST_F(Presets, BinaryHeaders)
{
    LogPresets p = fromBinary(0);  // an all-zero header: table index 0
    EXPECT_EQ(p.bitratePosition, 1);
    EXPECT_DOUBLE_EQ(p.calcNominalKbit, 1000);
    EXPECT_EQ(p.net, 3);

    p = fromBinary(0x20000000u + 125000);
    EXPECT_EQ(p.bitratePosition, choices.numericIndex());
    EXPECT_DOUBLE_EQ(p.numericKbit, 125);
    BitrateDetails details{};
    details.rate = 124000;
    // The word says 125 kbit/s and the details say 124: the details decide the calculation rate.
    p = fromBinary(0x20000000u + 125000, details);
    EXPECT_DOUBLE_EQ(p.calcNominalKbit, 124);
    EXPECT_DOUBLE_EQ(p.calcDataKbit, 0);

    p = fromBinary(0x8000001Cu);
    EXPECT_EQ(p.bitratePosition, choices.btrIndex());
    // The register value is shown with four hex digits, so 1C becomes 001C.
    EXPECT_EQ(p.btrText, "001C");
    EXPECT_EQ(fromBinary(VYLAN_NO_BAUDRATE).bitratePosition, 0);
    EXPECT_EQ(fromBinary(0x40000006u).bitratePosition, position("125.0"));  // listen-only table index

    BitrateDetails fd{};
    fd.baud = VYLAN_BAUD_FD;
    fd.rate = 500000;
    fd.rate_d = 2000000;
    fd.mode = VYLAN_BITRATE_MODE_INDEX;
    // The word alone does not name the choice here; the CAN FD mark and the two rates in the
    // details lead to it.
    p = fromBinary(0x40FFFFFDu, fd);
    EXPECT_EQ(p.bitratePosition, position("FD 500-2000"));
    EXPECT_DOUBLE_EQ(p.calcNominalKbit, 500);
    EXPECT_DOUBLE_EQ(p.calcDataKbit, 2000);
}

TEST_F(Presets, ProjectValuesOverTheHeader)
{
    LogPresets p = fromText("[C2] Bitrate:\t250.0\n[C1] Net number:\t4\n");
    ProjectPresetValues project;
    project.net = "42: Phantbus";
    // This setting is not in the list yet, so applying it has to append it. It also wins over the
    // differing baud of 125.0, and the 42 of the project's net replaces the header's 4.
    project.bitrate = "Btv:FD:2,62,17,17:2,30,9,9:*,0,0";
    project.bitrateName = "Timing";
    project.baud = "125.0";
    project.calcBaud = "1000";
    const int before = choices.size();
    applyProjectPresets(choices, project, p);
    EXPECT_EQ(p.net, 42);
    EXPECT_EQ(p.bitratePosition, before);  // appended and selected
    EXPECT_EQ(choices.at(before).name(), "Timing");
    EXPECT_DOUBLE_EQ(p.calcNominalKbit, 1000);

    // The typed register value and numeric rate come back.
    project = {};
    // The presets in p carry over from one call to the next, while project was reset, so the
    // checks below see just what this setting changes.
    project.bitrate = BitrateSetting::fromBaud("BTR01", 0x802F0009u).toText();
    applyProjectPresets(choices, project, p);
    EXPECT_EQ(p.bitratePosition, choices.btrIndex());
    EXPECT_EQ(p.btrText, "2F0009");
    project.bitrate = BitrateSetting::fromBaud("Numeric", 0x20000000u + 83500).toText();
    applyProjectPresets(choices, project, p);
    EXPECT_EQ(p.bitratePosition, choices.numericIndex());
    EXPECT_DOUBLE_EQ(p.numericKbit, 83.5);

    // Older projects: only "Baud".
    project = {};
    project.baud = "125.0";
    // Left over from an earlier CAN FD rate. A classic baud must clear it, or the next run would
    // be calculated with a data rate it does not use.
    p.calcDataKbit = 8000;
    applyProjectPresets(choices, project, p);
    EXPECT_EQ(p.bitratePosition, position("125.0"));
    EXPECT_DOUBLE_EQ(p.calcDataKbit, 0);
    project.baud = "1600";
    applyProjectPresets(choices, project, p);
    EXPECT_EQ(p.bitratePosition, choices.index1600());
    project.baud = "001C";
    applyProjectPresets(choices, project, p);
    EXPECT_EQ(p.btrText, "001C");
}

}  // namespace
}  // namespace replay
