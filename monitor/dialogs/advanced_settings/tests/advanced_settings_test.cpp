// The advanced settings' profile section: defaults, bounds, key order and
// a round trip.
#include <gtest/gtest.h>

#include "dialogs/advanced_settings.h"
#include "testsupport/test_folders.h"
#include "win/profile.h"

#include <fstream>
#include <sstream>

namespace {

std::string scratchIni(const std::string& name)
{
    // Only the path is built here; the file appears with the test's first write.
    return (orvek::test::makeScratchFolder("advanced") / name).string();
}

TEST(AdvancedSettingsProfile, EmptyFileGivesTheReaderDefaults)
{
    CAdvancedSettings settings;
    // A new record starts with a back buffer of 1000 and with timeout and gridlines off, so the
    // checks on those three pass only if ReadProfile really assigned its own defaults.
    settings.ReadProfile("");
    EXPECT_EQ(settings.backbuffer, 100000u);
    EXPECT_EQ(settings.id2description, "");
    EXPECT_FALSE(settings.lock_colwidth);
    EXPECT_FALSE(settings.tooltips);
    EXPECT_TRUE(settings.timeout);
    EXPECT_TRUE(settings.gridlines);
    for (int column = 0; column < CAdvancedSettings::kFixedColumns; ++column) {
        EXPECT_EQ(settings.colvisible[column], 1);
        EXPECT_EQ(settings.colarrange[column], column);
    }
    EXPECT_FALSE(settings.AbstimeDate);
    EXPECT_TRUE(settings.IRIG_BTime && settings.HardwareTimestamp && settings.HardwareSendSchedule);
    EXPECT_TRUE(settings.TZLocal);
    EXPECT_EQ(settings.TZOffset, 0);
}

TEST(AdvancedSettingsProfile, BackBufferIsClampedWhenRead)
{
    const std::string file = scratchIni("buffer.ini");
    // "junk" is a key that exists without a number: it must count as 0 and clamp to 1000, since
    // the fallback for a missing key would give 100000. "-5" must arrive as negative, not as a
    // huge unsigned count that would clamp to 5000000.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"500", 1000}, {"6000000", 5000000}, {"-5", 1000}, {"250000", 250000}, {"junk", 1000}};
    for (const auto& [text, expected] : cases) {
        // Each pass replaces the same key in the same file, so a value left over from the pass
        // before would fail the check.
        ASSERT_TRUE(win::WritePrivateProfileString("settings", "backbuffer", std::string(text), file));
        CAdvancedSettings settings;
        settings.ReadProfile(file);
        EXPECT_EQ(settings.backbuffer, expected) << text;
    }
}

TEST(AdvancedSettingsProfile, LongDescriptionPathIsKeptOrRefusedWhole)
{
    const std::string file = scratchIni("path.ini");
    // 301 characters: longer than the classic Windows limit of 260, yet far below the 4095 allowed
    // here, so it must come back uncut.
    const std::string longPath = "/" + std::string(300, 'p');
    ASSERT_TRUE(win::WritePrivateProfileString("settings", "id2description", longPath, file));
    CAdvancedSettings settings;
    settings.ReadProfile(file);
    EXPECT_EQ(settings.id2description, longPath);
    EXPECT_FALSE(settings.id2descriptionRefused);

    // The slash and 4095 letters make 4096 characters, the shortest length that is refused.
    ASSERT_TRUE(win::WritePrivateProfileString("settings", "id2description", "/" + std::string(4095, 'p'), file));
    // The record is reused on purpose: it still holds the 301-character path, which the refusal
    // must clear.
    settings.ReadProfile(file);
    EXPECT_EQ(settings.id2description, "");
    EXPECT_TRUE(settings.id2descriptionRefused);
}

TEST(AdvancedSettingsProfile, WritesKeysInOrderAndReadsThemBack)
{
    // Outside the two column arrays, each stored field is given a value other than the reader's
    // default, so a key skipped or misspelled on one side shows up in the final comparison.
    CAdvancedSettings written;
    written.backbuffer = 123456;
    written.id2description = "/data/ids.txt";
    written.lock_colwidth = true;
    written.tooltips = true;
    written.timeout = false;
    written.gridlines = false;
    // 90, 100 and 83 stand for "visible" without being 1; they must be written as 1.
    written.colvisible = {90, 0, 100, 0, 83, 1, 0};
    written.colarrange = {6, 5, 4, 3, 2, 1, 0};
    written.AbstimeDate = true;
    written.IRIG_BTime = false;
    written.HardwareTimestamp = false;
    written.HardwareSendSchedule = false;
    written.TZLocal = false;
    written.TZOffset = -150;
    // Neither stored nor read.
    written.priority = 2;
    written.backbufferChanged = true;

    const std::string file = scratchIni("round.ini");
    ASSERT_TRUE(written.WriteProfile(file));

    std::ifstream in(file);
    std::stringstream content;
    content << in.rdbuf();
    // The whole file is compared, which pins the key order and the CR LF line ends as well as the
    // values.
    EXPECT_EQ(content.str(),
              "[settings]\r\nbackbuffer=123456\r\nid2description=/data/ids.txt\r\nlock_colwidth=1\r\ntooltips=1\r\n"
              "timeout=0\r\ngridlines=0\r\ncolvisible0=1\r\ncolarrange0=6\r\ncolvisible1=0\r\ncolarrange1=5\r\n"
              "colvisible2=1\r\ncolarrange2=4\r\ncolvisible3=0\r\ncolarrange3=3\r\ncolvisible4=1\r\ncolarrange4=2\r\n"
              "colvisible5=1\r\ncolarrange5=1\r\ncolvisible6=0\r\ncolarrange6=0\r\nAbstimeDate=1\r\nIRIG_BTime=0\r\n"
              "HardwareTimestamp=0\r\nHardwareSendSchedule=0\r\nTZLocal=0\r\nTZOffset=-150\r\n");

    CAdvancedSettings read;
    read.ReadProfile(file);
    CAdvancedSettings expected = written;
    expected.colvisible = {1, 0, 1, 0, 1, 1, 0};
    // Priority and the change flags keep the new record's initial values through the read, so the
    // two that were altered in the written record go back to 0 and false before all fields are
    // compared.
    expected.priority = 0;
    expected.backbufferChanged = false;
    EXPECT_EQ(read, expected);
}

}  // namespace
