// Profile files written and read back as files on disk.
#include "profiles/profile_file.h"

#include "testsupport/test_folders.h"
#include "win/profile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace profiles;

// Only joins the name to the scratch folder's path and creates no file, so a test that needs old
// content calls writeText first.
std::string scratchFile(const char* name)
{
    return (orvek::test::makeScratchFolder("profile") / name).string();
}

// Binary mode keeps the "\r\n" of the test texts as given. The temporary stream is closed at the
// end of the statement, so the content is on disk before the next read.
void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Returns the raw bytes, line ends included, for checks that the profile functions could not make.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A profile with a value other than the default in every section.
MonitorProfile changedProfile()
{
    MonitorProfile profile;
    profile.staticView = true;
    profile.detailsHide = true;
    profile.sendList = "/home/u/frames.qrmsl";
    profile.plugin = "CANopen";
    profile.singleError = true;
    profile.customEvents = true;
    // Starts with no identifier enabled, then turns on one in the middle and 2047, the last 11-bit
    // identifier, so that a map cut short at its end would be noticed.
    IdEnableMap map{};
    SetBitInArray(map.data(), 0x100, true);
    SetBitInArray(map.data(), 2047, true);
    profile.activeIds = map;
    // Two ranges, which SavingOverAnOlderFile relies on: they replace entries 1 and 2 of its four
    // and leave 3 and 4 to be emptied.
    profile.ranges29 = std::vector<Range29>{{0x100, 0x1FF}, {0x18FF0000, 0x18FFFFFF}};
    profile.net = "42 - PHANTBUS";
    profile.baud = 3;
    profile.btr = "1C00";
    profile.baudInput = "250";
    profile.code29 = 0x1234;
    profile.mask29 = 0x1FFF0000;
    profile.send.id = "291";
    profile.send.len = "2";
    profile.send.rtr = true;
    // Two filled bytes match the length "2"; the six empty ones must come back as empty texts.
    profile.send.data = {"11", "22", "", "", "", "", "", ""};
    profile.dar.modify = 1;
    profile.dar.frameBased = 0;
    profile.trigger.output.output_check = true;
    profile.trigger.output.filename = "/tmp/run.qrmlog";
    profile.settings.backbuffer = 20000;
    profile.settings.tooltips = true;
    profile.widths.id = 120;
    // A width of 0 has to survive the round trip, although ReadBoundsAndOldForms shows a small
    // width such as 10 being raised.
    profile.widths.text = 0;
    auto entry = std::make_unique<processing::BitrateEntry>();
    entry->name = "Fast";
    entry->setting.mode = VYLAN_BITRATE_MODE_INDEX;
    entry->setting.flags = VYLAN_BITRATE_FLAG_FD;
    entry->setting.nominal.value = 2;
    entry->setting.data.value = 17;
    profile.bitrates.push_back(std::move(entry));
    return profile;
}

// Compares field by field, so that a failure names the field that was lost. fdEdited is left to
// the caller, because changedProfile never sets it while reading an FD entry does.
void expectSameState(const MonitorProfile& read, const MonitorProfile& written)
{
    EXPECT_EQ(read.staticView, written.staticView);
    EXPECT_EQ(read.detailsHide, written.detailsHide);
    EXPECT_EQ(read.sendList, written.sendList);
    EXPECT_EQ(read.plugin, written.plugin);
    EXPECT_EQ(read.singleError, written.singleError);
    EXPECT_EQ(read.customEvents, written.customEvents);
    EXPECT_EQ(read.activeIds, written.activeIds);
    EXPECT_EQ(read.ranges29, written.ranges29);
    EXPECT_EQ(read.net, written.net);
    EXPECT_EQ(read.baud, written.baud);
    EXPECT_EQ(read.btr, written.btr);
    EXPECT_EQ(read.baudInput, written.baudInput);
    EXPECT_EQ(read.code29, written.code29);
    EXPECT_EQ(read.mask29, written.mask29);
    EXPECT_EQ(read.send, written.send);
    EXPECT_EQ(read.dar, written.dar);
    EXPECT_EQ(read.trigger.output.output_check, written.trigger.output.output_check);
    EXPECT_EQ(read.trigger.output.filename, written.trigger.output.filename);
    EXPECT_EQ(read.settings, written.settings);
    EXPECT_EQ(read.widths, written.widths);
    // Stops this helper on unequal sizes, as the loop would otherwise index past the end of the
    // shorter table. The entries sit behind pointers, so their names are compared rather than the
    // pointers, which always differ.
    ASSERT_EQ(read.bitrates.size(), written.bitrates.size());
    for (std::size_t i = 0; i < read.bitrates.size(); ++i)
        EXPECT_EQ(read.bitrates[i]->name, written.bitrates[i]->name);
}

TEST(ProfileFile, WrittenProfileReadsBackTheSameState)
{
    const std::string path = scratchFile("round.qrmini");
    const MonitorProfile written = changedProfile();
    // Reading back makes sense only after a successful write, hence ASSERT here and EXPECT for the
    // comparisons. The pair {8, 23} is the program version stored in the file.
    ASSERT_TRUE(WriteMonitorProfile(path, written, false, {8, 23}));
    const MonitorProfile read = ReadMonitorProfile(path, false);
    expectSameState(read, written);
    // An FD entry marks the table as edited for CAN FD.
    EXPECT_TRUE(read.fdEdited);
}

TEST(ProfileFile, SectionsAndVersionKeysInWritingOrder)
{
    const std::string path = scratchFile("Lumora.ini");
    ASSERT_TRUE(WriteMonitorProfile(path, changedProfile(), false, {8, 23}));
    // The comparison includes the order, so moving the writing of a section breaks this test.
    // "Trig start" and "Trig end" are expected although changedProfile sets just the trigger
    // output.
    const std::vector<std::string> expected = {"Hexmir Profile", "filter",   "filter29",   "device",
                                               "send",           "DAR",      "Trig start", "Trig end",
                                               "Trig output",    "settings", "colwidth",   "bitrates"};
    EXPECT_EQ(win::GetPrivateProfileSectionNames(path), expected);
    // The raw text is searched because GetPrivateProfileString drops the blank after "8.23", as
    // the check further down shows, and so could not prove that it was written.
    const std::string text = readText(path);
    EXPECT_NE(text.find("[Hexmir Profile]\r\nHexmir Version=8.23 \r\nFile Version=2.9\r\n<c>="), std::string::npos);
    EXPECT_NE(text.find("View=static\r\n"), std::string::npos);
    // The trailing blank is part of the value, not of the line.
    EXPECT_EQ(win::GetPrivateProfileString("Hexmir Profile", "Hexmir Version", "", path), "8.23");
    // LIN mode alone writes the terminator.
    EXPECT_EQ(text.find("terminator="), std::string::npos);
}

TEST(ProfileFile, EmptyOrMissingFileGivesEveryDefault)
{
    const std::string empty = scratchFile("empty.qrmini");
    writeText(empty, "");
    // Three cases that must end alike: no path at all, a file of zero length and a path where no
    // file exists.
    for (const std::string& path : {std::string(), empty, empty + ".missing"}) {
        SCOPED_TRACE(path);
        const MonitorProfile read = ReadMonitorProfile(path, false);
        EXPECT_FALSE(read.staticView);
        // No value is different from an empty map or list: it means that the profile holds no such
        // filter.
        EXPECT_FALSE(read.activeIds.has_value());
        EXPECT_FALSE(read.ranges29.has_value());
        EXPECT_EQ(read.net, "0");
        EXPECT_EQ(read.btr, "####");
        EXPECT_EQ(read.baud, 0);
        EXPECT_EQ(read.dar, processing::DarOptions{});
        EXPECT_EQ(read.widths, ColumnWidths{});
        EXPECT_EQ(read.settings.backbuffer, CAdvancedSettings::kBackBufferProfileDefault);
        EXPECT_TRUE(read.bitrates.empty());
    }
}

TEST(ProfileFile, ReadBoundsAndOldForms)
{
    const std::string path = scratchFile("old.qrmini");
    // Each entry probes one reading rule: an unknown View word, widths below and above their
    // minimum, a negative identifier and a map text far too short.
    std::string text = "[Hexmir Profile]\r\nView=other\r\n[colwidth]\r\nId=50\r\ndata=10\r\nAtr=200\r\n"
                       "[device]\r\n29-Bit=1\r\n29Id=-1\r\n[filter]\r\nactive ids=00\r\n[filter29]\r\nnum=1500\r\n";
    // The file announces 1500 ranges but holds 1001, one more than the limit, so a reader that
    // ignored the limit would show up in the count.
    for (int index = 1; index <= 1001; ++index)
        text += std::to_string(index) + "=00000010-00000020\r\n";
    writeText(path, text);
    const MonitorProfile read = ReadMonitorProfile(path, false);
    // A View word that is not known reads as static, while a missing View key gives false, as the
    // test of empty files shows.
    EXPECT_TRUE(read.staticView);
    // Each column has its own minimum: Id 50 is raised to 85 and data 10 to 28, while Atr 200 is
    // kept.
    EXPECT_EQ(read.widths.id, 85);
    EXPECT_EQ(read.widths.data, 28);
    EXPECT_EQ(read.widths.atr, 200);
    // -1 has all 32 bits set; the lower 29 remain, which gives 0x1FFFFFFF.
    EXPECT_EQ(read.code29, 0x1FFFFFFFu);
    // A damaged map enables everything.
    EXPECT_FALSE(read.activeIds.has_value());
    // At most 1000 ranges, and the old "29-Bit" = 1 adds the whole range.
    ASSERT_TRUE(read.ranges29.has_value());
    // 1000 ranges from the list plus the whole range. With entry 1001 read as well there would be
    // 1002.
    ASSERT_EQ(read.ranges29->size(), 1001u);
    EXPECT_EQ(read.ranges29->back(), (Range29{0, kLast29}));
    // LIN mode reads no 29-bit ranges and only identifiers 0-63.
    EXPECT_FALSE(ReadMonitorProfile(path, true).ranges29.has_value());
}

TEST(ProfileFile, SavingOverAnOlderFileEmptiesStaleRangesAndRewrites29Bit)
{
    const std::string path = scratchFile("over.qrmini");
    // The older file has four ranges against the two of the new profile, the old 29-Bit value and
    // a plugin section that WriteMonitorProfile must leave alone.
    writeText(path, "[filter29]\r\nnum=4\r\n1=00000001-00000002\r\n2=00000003-00000004\r\n3=00000005-00000006\r\n"
                    "4=00000007-00000008\r\n[device]\r\n29-Bit=1\r\n[Plugin CANopen]\r\nnode=5\r\n");
    MonitorProfile profile = changedProfile();
    ASSERT_TRUE(WriteMonitorProfile(path, profile, false, {8, 23}));
    // The default "missing" tells an emptied key from a deleted one: the result "" shows that the
    // key is still there without a value.
    EXPECT_EQ(win::GetPrivateProfileString("filter29", "3", "missing", path), "");
    EXPECT_EQ(win::GetPrivateProfileString("filter29", "4", "missing", path), "");
    // With the old 1 left in place, the next read would add the whole 29-bit range to the two
    // saved ones, and the last check would fail.
    EXPECT_EQ(win::GetPrivateProfileString("device", "29-Bit", "", path), "2");
    // Other sections of the file stay.
    EXPECT_EQ(win::GetPrivateProfileString("Plugin CANopen", "node", "", path), "5");
    EXPECT_EQ(ReadMonitorProfile(path, false).ranges29, profile.ranges29);
}

TEST(ProfileFile, EnableMapBitsAndLinMode)
{
    std::uint8_t states[kCanIds] = {};
    // Identifier n goes to byte n / 8, bit n % 8: 9 is byte 1, bit 1 (0x02), and 2047 is byte 255,
    // bit 7 (0x80).
    states[0] = states[9] = states[2047] = 2;
    const IdEnableMap map = EnableMapOf(states, kCanIds);
    EXPECT_EQ(map[0], 0x01);
    EXPECT_EQ(map[1], 0x02);
    EXPECT_EQ(map[255], 0x80);
    const std::string path = scratchFile("lin.linini");
    MonitorProfile profile;
    profile.activeIds = map;
    profile.terminator = true;
    ASSERT_TRUE(WriteMonitorProfile(path, profile, true, {8, 23}));
    // Read in the LIN mode it was written in. Identifier 9 survives, while 2047 lies beyond the
    // LIN range and comes back disabled.
    const MonitorProfile read = ReadMonitorProfile(path, true);
    ASSERT_TRUE(read.activeIds.has_value());
    EXPECT_TRUE(TestBitInArray(read.activeIds->data(), 9));
    EXPECT_FALSE(TestBitInArray(read.activeIds->data(), 2047));
    EXPECT_TRUE(read.terminator);
}

TEST(ProfileFile, PluginNamesAndExtensions)
{
    // Path separators of both kinds and ".." are refused, even inside a name as in "x..y"; an
    // empty name passes.
    const struct {
        const char* name;
        bool plain;
    } names[] = {{"CANopen", true}, {"", true}, {"../evil", false}, {"a/b", false}, {"a\\b", false}, {"x..y", false}};
    for (const auto& item : names)
        EXPECT_EQ(IsPlainPluginName(item.name), item.plain) << item.name;
    // The mode chooses the extension only for a path without one; an existing extension stays,
    // even a foreign one such as ".txt".
    EXPECT_EQ(WithProfileExtension("/p/run", false), "/p/run.qrmini");
    EXPECT_EQ(WithProfileExtension("/p/run", true), "/p/run.linini");
    EXPECT_EQ(WithProfileExtension("/p/run.txt", false), "/p/run.txt");
}

}  // namespace
