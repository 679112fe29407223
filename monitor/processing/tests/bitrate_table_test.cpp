// The bit-rate table in the INI file as the monitor, the plotter and the
// replay tool read it.
#include <gtest/gtest.h>

#include <fstream>

#include "processing/bitrate_table.h"
#include "testsupport/test_folders.h"
#include "win/folders.h"
#include "win/profile.h"

namespace processing {
namespace {

namespace fs = std::filesystem;

// Builds one entry on the heap, because the table holds its entries through unique_ptr. The
// defaults give no data-phase rate, clock 0 and type 0, which the writer stores as "*,0,0", so a
// test names only the parts it is about.
std::unique_ptr<BitrateEntry> entry(const std::string& name, std::int16_t mode, bool fd, BitrateValue nominal,
                                    BitrateValue data = {}, std::uint32_t clock = 0, std::uint8_t type = 0)
{
    auto e = std::make_unique<BitrateEntry>();
    e->name = name;
    e->setting.mode = mode;
    e->setting.flags = fd ? VYLAN_BITRATE_FLAG_FD : 0;
    e->setting.nominal = nominal;
    e->setting.data = data;
    e->controllerClock = clock;
    e->controllerType = type;
    return e;
}

// Clears the whole value first, so parts that the plain number does not cover are 0 and not left
// undefined.
BitrateValue value(std::uint32_t v)
{
    BitrateValue b{};
    b.value = v;
    return b;
}

// The arguments stand in the order in which a "Btv" text lists them: timing(2, 31, 8, 8) is stored
// as "2,31,8,8".
BitrateValue timing(std::uint16_t prescaler, std::uint16_t tseg1, std::uint16_t tseg2, std::uint16_t sjw)
{
    BitrateValue b{};
    b.timing = {prescaler, tseg1, tseg2, sjw};
    return b;
}

class BitrateTableTest : public ::testing::Test {
protected:
    // Only the path is made here. The INI file comes into being with a test's first write, so a
    // test that reads before it sees a missing file.
    void SetUp() override { ini_ = (orvek::test::makeScratchFolder() / "Lumora.ini").string(); }
    std::string get(const std::string& key) const
    {
        // Reads the raw key and not through ReadBitrateTable, so an error that writer and reader
        // share still shows. The default "<missing>" tells an absent key from an empty one.
        return win::GetPrivateProfileString("bitrates", key, "<missing>", ini_);
    }
    void writeSection(const std::string& text) const
    {
        // Opening the stream truncates the file, so each call replaces all sections written
        // before. Binary mode keeps the "\r\n" as given, and the stream closes on return, before a
        // test reads the file.
        std::ofstream out(ini_, std::ios::binary);
        out << "[bitrates]\r\n" << text;
    }
    std::string ini_;
};

TEST_F(BitrateTableTest, EntriesWriteTheKeysOtherProgramsReadAndReadBackTheSame)
{
    BitrateTable table;
    table.push_back(entry("Office", VYLAN_BITRATE_MODE_INDEX, false, value(2)));
    // Rate is clock / (prescaler * (1 + tseg1 + tseg2)): 80000000 / (2 * 40) = 1000000 nominal and
    // 80000000 / (1 * 10) = 8000000 data, hence "FD 1000-8000" below.
    table.push_back(entry("", VYLAN_BITRATE_MODE_TIMING, true, timing(2, 31, 8, 8), timing(1, 7, 2, 2), 80000000, 6));
    table.push_back(entry("Auto", VYLAN_BITRATE_MODE_AUTO, false, value(0)));
    table.push_back(entry("", VYLAN_BITRATE_MODE_BTR, false, value(0x1C00), {}, 16000000, 0));
    table.push_back(entry("Lab", VYLAN_BITRATE_MODE_NUMERIC, true, value(500000), value(2000000)));
    ASSERT_TRUE(WriteBitrateTable(table, true, ini_));

    // The count includes the automatic entry that is not stored. The reader has to go up to br005
    // and step over the gap at br003.
    EXPECT_EQ(get("num"), "5");
    EXPECT_EQ(get("fd_edited"), "1");
    EXPECT_EQ(get("br001_para"), "Idx:CC:2:0:*,0,0");
    EXPECT_EQ(get("br001_select"), "Office");
    EXPECT_EQ(get("br002_para"), "Btv:FD:2,31,8,8:1,7,2,2:*,6,80000000");
    EXPECT_EQ(get("br002_select"), "FD 1000-8000");
    EXPECT_EQ(get("br003_name"), "<missing>");  // automatic detection is not stored
    EXPECT_EQ(get("br004_para"), "Btr:CC:0x1C00:0x0000:*,0,16000000");
    EXPECT_EQ(get("br004_select"), "CC btr $1C00");
    EXPECT_EQ(get("br005_para"), "Num:FD:500000:2000000:*,0,0");

    BitrateTable read;
    // With false as first argument the reader replaces the list, so this entry must be gone
    // afterwards. A size of 5 below would mean that it survived.
    read.push_back(entry("stale", VYLAN_BITRATE_MODE_INDEX, false, value(1)));
    bool fdEdited = false;
    std::vector<std::string> messages;
    ReadBitrateTable(false, read, &fdEdited, ini_, &messages);
    EXPECT_TRUE(fdEdited);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(read.size(), 4u);
    // Places in the written table of the four entries that come back; index 2, the automatic one,
    // is left out.
    const std::size_t written[] = {0, 1, 3, 4};
    for (std::size_t i = 0; i < read.size(); ++i) {
        const BitrateEntry& want = *table[written[i]];
        EXPECT_EQ(read[i]->name, want.name);
        EXPECT_EQ(FormatBitrateEntry(*read[i], true), FormatBitrateEntry(want, true));
        EXPECT_EQ(read[i]->controllerClock, want.controllerClock);
        EXPECT_EQ(read[i]->controllerType, want.controllerType);
    }
    EXPECT_EQ(FormatBitrateEntry(*read[1], true), "FD 1000-8000 btd  (Pre|Ts1|Ts2|Sjw NOM:2|31|8|8 - FD:1|7|2|2)");
    EXPECT_EQ(FormatBitrateEntry(*read[0], true), "Office  (CC 500 idx)  (Index: 2)");
    EXPECT_EQ(FormatBitrateEntry(*read[3], false), "Lab  (FD 500-2000 num)");

    // With true the four entries are appended to the four already there, giving 8. The flag
    // pointer may be null and the message list left out.
    ReadBitrateTable(true, read, nullptr, ini_);
    EXPECT_EQ(read.size(), 8u);
}

TEST_F(BitrateTableTest, RatesAndTextsOfEntries)
{
    struct Case {
        const char* para;
        std::uint32_t clock;
        std::uint32_t nominal;
        std::uint32_t data;
        const char* select;
    };
    // For CC timings the clock counts half: 16000000 / 2 / (2 * 16) = 250000, while FD gives
    // 16000000 / (2 * 16) = 500000. The data timing cut short at "1,5" still gives 2000000, which
    // takes 8 quanta, so the absent tseg2 counts as 2. Blanks work as separators too, and 0x7A120
    // is 500000.
    const Case cases[] = {
        {"Idx:CC:8:0:*,0,0", 0, 66600, 0, "CC 66.6"},
        {"Idx:FD:0:17:*,0,0", 0, 1000000, 2000000, "FD 1000-2000"},
        {"Idx:CC:22:0:*,0,0", 0, 0, 0, "CC 0"},
        {"Btv:CC:2,13,2,1:0,0,0,0:*,0,16000000", 16000000, 250000, 0, "CC 250"},
        {"Btv:FD:2,13,2,1:2,13,2,1:*,0,16000000", 16000000, 500000, 500000, "FD 500-500"},
        {"Btv:FD:2,13,2,1:1,5:*,0,16000000", 16000000, 500000, 2000000, "FD 500-2000"},
        {"Num  CC 0x7A120 0 *,3,24000000", 24000000, 500000, 0, "CC 500"},
        {"Btr:CC:0x14:0:*,0,16000000", 16000000, 0, 0, "CC btr $0014"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.para);
        writeSection(std::string("num=1\r\nbr001_para=") + c.para + "\r\n");
        BitrateTable table;
        ReadBitrateTable(false, table, nullptr, ini_);
        ASSERT_EQ(table.size(), 1u);
        EXPECT_EQ(table[0]->controllerClock, c.clock);
        // Both start at 1, so an expected 0 shows that the call wrote the result and did not leave
        // it alone.
        std::uint32_t nominal = 1;
        std::uint32_t data = 1;
        GetBitrateEntryValues(*table[0], &nominal, &data);
        EXPECT_EQ(nominal, c.nominal);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(FormatBitrateSelect(*table[0]), c.select);
    }
}

TEST_F(BitrateTableTest, LimitsOfTheSection)
{
    BitrateTable table;
    // 120 entries go past the limit of 100. The remainder keeps the index within 0 to 21; index 22
    // has no rate, as the cases of the test before show.
    for (int i = 0; i < 120; ++i)
        table.push_back(entry("e" + std::to_string(i), VYLAN_BITRATE_MODE_INDEX, false, value(i % 22)));
    ASSERT_TRUE(WriteBitrateTable(table, false, ini_));
    // The stored count is cut to the limit as well, so it agrees with the last key, br100, which
    // holds the hundredth entry "e99".
    EXPECT_EQ(get("num"), "100");
    EXPECT_EQ(get("br100_name"), "e99");
    EXPECT_EQ(get("br101_name"), "<missing>");
    // A longer list read is announced before the part past the limit is lost.
    EXPECT_EQ(UnstoredBitratesText(100), "");
    EXPECT_EQ(UnstoredBitratesText(101), "The bit-rate list holds 101 bitrates, but only 100 are stored: bitrates 101 "
                                         "to 101 will not be stored when the settings are saved.");
    EXPECT_NE(UnstoredBitratesText(999).find("bitrates 101 to 999"), std::string::npos);

    // Malformed entries are skipped and gaps allowed; "num" beyond 998 reads 999 entries.
    writeSection("num=2000\r\nfd_edited=0\r\nbr001_para=Idx:CC:1\r\nbr002_para=Xyz:CC:1:0:*\r\n"
                 "br003_name=kept\r\nbr003_para=Idx:CC:3:0:*\r\nbr999_para=Num:CC:1000:0:*\r\n"
                 "br1000_para=Num:CC:2000:0:*\r\n");
    BitrateTable read;
    // Starts as true, so the false expected below must come from the "fd_edited=0" in the file.
    bool fdEdited = true;
    ReadBitrateTable(false, read, &fdEdited, ini_);
    EXPECT_FALSE(fdEdited);
    // Left are br003 and br999. br001 has too few fields, br002 an unknown kind, and br1000 lies
    // past the last number read.
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->name, "kept");
    EXPECT_EQ(read[1]->setting.nominal.value, 1000u);

    // The list still holds two entries here. Reading a missing file has to empty it and not keep
    // the old ones.
    fs::remove(ini_);
    ReadBitrateTable(false, read, &fdEdited, ini_);
    EXPECT_TRUE(read.empty());
}

// A bit timing with a prescaler of 0 once divided by zero when its rate was computed.
TEST_F(BitrateTableTest, ZeroPrescalerIsRefusedWithAMessage)
{
    // br001 has the zero in its nominal timing, br002 in its data timing. br003 shows that an
    // all-zero data timing is no error in a CC entry, since that part is not used there.
    writeSection("num=3\r\nbr001_name=Broken\r\nbr001_para=Btv:CC:0,13,2,1:0,0,0,0:*,0,16000000\r\n"
                 "br002_name=Broken FD\r\nbr002_para=Btv:FD:2,13,2,1:0,5,2,2:*,0,16000000\r\n"
                 "br003_name=Good\r\nbr003_para=Btv:CC:2,13,2,1:0,0,0,0:*,0,16000000\r\n");
    BitrateTable table;
    std::vector<std::string> messages;
    ReadBitrateTable(false, table, nullptr, ini_, &messages);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0]->name, "Good");
    // One message for each refused entry, none for the good one. The text gives number, name and
    // the stored value, so a user can find the line in the file.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Bit rate br001 \"Broken\" (Btv:CC:0,13,2,1:0,0,0,0:*,0,16000000) skipped: a prescaler of "
                           "0 is not a valid bit timing.");
    EXPECT_NE(messages[1].find("br002 \"Broken FD\""), std::string::npos);

    // An entry made elsewhere gives no rate rather than a fault.
    const auto made = entry("", VYLAN_BITRATE_MODE_TIMING, false, timing(0, 13, 2, 1), {}, 16000000);
    // Starting at 1 makes the 0 below a written result. The null data pointer shows that a caller
    // may ask for the nominal rate alone.
    std::uint32_t nominal = 1;
    GetBitrateEntryValues(*made, &nominal, nullptr);
    EXPECT_EQ(nominal, 0u);
}

TEST_F(BitrateTableTest, EntriesMatchInterfacesAndSettings)
{
    BitrateTable table;
    table.push_back(entry("", VYLAN_BITRATE_MODE_INDEX, false, value(2)));
    table.push_back(entry("Btr16", VYLAN_BITRATE_MODE_BTR, false, value(0x1C00), {}, 16000000, 0));
    table.push_back(entry("Fd", VYLAN_BITRATE_MODE_INDEX, true, value(2), value(17)));
    table.push_back(entry("Index2", VYLAN_BITRATE_MODE_INDEX, false, value(2)));
    table.push_back(entry("Timing", VYLAN_BITRATE_MODE_TIMING, false, timing(2, 13, 2, 1), {}, 16000000));

    // The braces hold features, clock and controller type. A BTR entry fits only when clock and
    // type agree, as register values give another rate at another clock. An FD entry needs the CAN
    // FD feature.
    EXPECT_TRUE(MatchBitrateEntry({0, 16000000, 0}, *table[1]));
    EXPECT_FALSE(MatchBitrateEntry({0, 24000000, 0}, *table[1]));
    EXPECT_FALSE(MatchBitrateEntry({0, 16000000, 10}, *table[1]));
    EXPECT_FALSE(MatchBitrateEntry({0, 16000000, 0}, *table[2]));
    EXPECT_TRUE(MatchBitrateEntry({VYLAN_FEATURE_CAN_FD, 0, 0}, *table[2]));
    EXPECT_FALSE(MatchBitrateEntry({0, 24000000, 0}, *table[4]));

    BitrateSettingRecord setting{};
    // Word 2 decodes to the setting of index 2, which both table[0] and table[3] hold.
    DecodeBitrateSetting(2, &setting);
    EXPECT_EQ(GetBitrateEntryName(0, 16000000, 0, setting, table), "Index2");  // the unnamed entry is passed over
    setting = table[4]->setting;
    EXPECT_EQ(GetBitrateEntryName(0, 16000000, 0, setting, table), "Timing");
    // The setting is equal to that of "Timing", but the entry was made for 16 MHz, so at 8 MHz no
    // name is given.
    EXPECT_EQ(GetBitrateEntryName(0, 8000000, 0, setting, table), "");
    setting = table[2]->setting;
    EXPECT_EQ(GetBitrateEntryName(VYLAN_FEATURE_CAN_FD, 0, 0, setting, table), "Fd");
    // Changes only the copy, not the table. The nominal part still equals that of "Fd", so finding
    // nothing proves that the data part is compared too.
    setting.data.value = 18;
    EXPECT_EQ(FindBitrateEntry(VYLAN_FEATURE_CAN_FD, 0, 0, setting, table), nullptr);
}

TEST(BitrateWordTest, WordsDecodeIntoExtendedRecords)
{
    struct Case {
        std::uint32_t word;
        std::int16_t mode;
        std::uint16_t flags;
        std::uint32_t nominal;
    };
    // Bit 0x40000000 turns into flag 2 and is taken out of the value: 0x40000003 gives mode 1,
    // flags 2, nominal 3. Likewise 0x20000000 + 250000 gives mode 4 with 250000, and 0x80001C00
    // mode 2 with 0x1C00. The first three words give an empty record.
    const Case cases[] = {
        {0x00FFFFFD, 0, 0, 0},      {0xFFFFFFFF, 0, 0, 0}, {0x7FFFFFFF, 0, 0, 0},
        {0x00FFFFFE, 5, 0, 0},      {0x40FFFFFE, 5, 2, 0}, {0x20000000 + 250000, 4, 0, 250000},
        {0x80001C00, 2, 0, 0x1C00}, {0x40000003, 1, 2, 3}, {6, 1, 0, 6},
    };
    for (const Case& c : cases) {
        BitrateSettingRecord record{};
        // A leftover data rate, so the 0 expected below shows that decoding clears the part a word
        // cannot carry.
        record.data.value = 99;
        DecodeBitrateSetting(c.word, &record);
        EXPECT_EQ(record.mode, c.mode) << std::hex << c.word;
        EXPECT_EQ(record.flags, c.flags) << std::hex << c.word;
        EXPECT_EQ(record.nominal.value, c.nominal) << std::hex << c.word;
        EXPECT_EQ(record.data.value, 0u);
    }
    // A null record must be tolerated; the test passes here simply by not crashing.
    DecodeBitrateSetting(2, nullptr);
}

TEST_F(BitrateTableTest, RetransmissionOptionsAndTheMonitorIniFile)
{
    DarOptions read;
    // Set to a value other than the default, so reading from the missing file has to reset it.
    read.modify = 1;
    ReadRetransmissionOptions(&read, ini_);
    EXPECT_EQ(read, DarOptions{});  // defaults, "frame" on
    // Filled by position, so a change in the order of the fields changes what is tested. The fifth
    // is "frame", set to 0 against its default; the others are 1.
    DarOptions options{1, 1, 1, 1, 0, 1, 1};
    ASSERT_TRUE(WriteRetransmissionOptions(options, ini_));
    EXPECT_EQ(win::GetPrivateProfileString("DAR", "frame", "", ini_), "0");
    ReadRetransmissionOptions(&read, ini_);
    EXPECT_EQ(read.modify, 1);
    EXPECT_EQ(read.disableRetransmission, 1);
    EXPECT_EQ(read.frameBased, 0);
    EXPECT_EQ(read.noRetryOnArbitration, 1);
    EXPECT_EQ(read.noRetryOnError, 1);
    EXPECT_EQ(read.supportsDar, 0);  // not stored

    EXPECT_EQ(MonitorIniPath(), win::appDataFolder() / "Lumora.ini");
    EXPECT_EQ(MonitorIniPath(true).filename(), "LumoraLin.ini");
    // rfind with position 0 can match only at the start, so this checks that the path lies under
    // the settings folder of the tests.
    EXPECT_EQ(MonitorIniPath().string().rfind(orvek::test::settingsFolder().string(), 0), 0u);
}

}  // namespace
}  // namespace processing
