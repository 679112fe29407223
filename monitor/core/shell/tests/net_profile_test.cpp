// The net sections of a profile: "filter", "filter29", "device" and "NetNames", read
// into the net side and written back from it.
#include "profiles/profile_file.h"
#include "shell/services/monitor_net.h"

#include "testsupport/test_folders.h"
#include "win/profile.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Binary mode keeps the "\r\n" line ends exactly as given. The stream is a temporary, so the file
// is flushed and closed before its path is returned.
std::string profileWith(const std::string& text)
{
    const auto path = orvek::test::makeScratchFolder("profile") / "net.qrmini";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Goes through the real file reader, so each test covers parsing and applying together. A second
// call on the same net must replace what the first one set.
void readInto(MonitorNet& net, const std::string& path)
{
    profiles::MonitorProfile profile = profiles::ReadMonitorProfile(path, false);
    net.ApplyProfile(profile);
}

TEST(NetProfile, SectionsSetTheTablesTheFilterAndTheFields)
{
    const std::string path = profileWith("[device]\r\nnet=42 - Bench\r\nbaud=-1\r\nbaud-input=47\r\n29Id=256\r\n"
                                         "29Mask=-1\r\n29-Bit=1\r\n[filter29]\r\nnum=3\r\n1=00000100-000001FF\r\n"
                                         "2=00000200-000002FF\r\n[NetNames]\r\nnet7=Rig\r\n");
    // One bit for each 11-bit identifier: 256 bytes times 8 give 2048. Byte n covers 8n to 8n+7,
    // so byte 2 covers 16 to 23.
    std::uint8_t map[256] = {};
    map[2] = 0xFF;  // identifiers 0x10..0x17
    // This adds its section to the file already there. It has to come after profileWith, which
    // would truncate the file.
    ASSERT_TRUE(win::WritePrivateProfileStruct("filter", "active ids", map, sizeof map, path));

    MonitorNet net{LinkedVylan{}};
    readInto(net, path);
    EXPECT_EQ(net.idTables().enabledCount, 8u);
    EXPECT_EQ(net.idTables().edited[0x10], net::kIdToEnable);
    // 0x18 is the first identifier of byte 3, just past the enabled eight, and pins the upper end
    // of the block.
    EXPECT_EQ(net.idTables().edited[0x18], net::kIdDisabled);
    // The profile holds "42 - Bench", but only the number is kept as the net text.
    EXPECT_EQ(net.netText, "42");
    // A baud of -1 selects no list entry, so the text comes from "baud-input" instead.
    EXPECT_EQ(net.bitrateBox.selection, -1);
    EXPECT_EQ(net.bitrateBox.text, "47");
    // The profile writes these numbers in decimal: 256 is 0x100. The mask -1 has all bits set and
    // is cut to the 29 bits of an extended identifier.
    EXPECT_EQ(net.filter().Code(), 0x100u);
    EXPECT_EQ(net.filter().Mask(), 0x1FFFFFFFu);
    // The third range is missing and reads as 0-0; "29-Bit" 1 adds them all.
    ASSERT_EQ(net.filter().RangeCount(), 1);
    EXPECT_TRUE(net.filter().RangeAt(0).IsAll());
    EXPECT_EQ(net.netNames[7], "Rig");
}

TEST(NetProfile, MissingOrDamagedSectionsLetEverythingThrough)
{
    // Two bytes are far too short for the 256-byte map, so the read of "active ids" fails. There
    // is no filter29 section at all.
    const std::string path = profileWith("[filter]\r\nactive ids=00FF\r\n[device]\r\nbaud=4\r\nnet=300\r\n");
    MonitorNet net{LinkedVylan{}};
    readInto(net, path);
    EXPECT_EQ(net.idTables().enabledCount, 2048u) << "a damaged map enables every identifier";
    ASSERT_EQ(net.filter().RangeCount(), 1);
    EXPECT_TRUE(net.filter().RangeAt(0).IsAll()) << "without filter29 every 29-bit identifier passes";
    // The baud value is an index into the bitrate list, not a rate: entry 4 shows as "500.0".
    EXPECT_EQ(net.bitrateBox.text, "500.0");
    EXPECT_EQ(net.ReadNetNumber(), 0) << "a net beyond 255 reads as 0";
    EXPECT_EQ(net.netText, "0");

    const std::string ranges = profileWith("[filter29]\r\nnum=1\r\n1=00000100-000001FF\r\n");
    // Reads into the net that already holds the pass-all range. A count of 1 afterwards shows that
    // the new range was not appended to it.
    readInto(net, ranges);
    ASSERT_EQ(net.filter().RangeCount(), 1);
    EXPECT_EQ(net.filter().RangeAt(0), IdRange(0x100, 0x1FF, true)) << "the profile's ranges replace the present ones";
}

TEST(NetProfile, GatheredStateWritesBackWhatWasRead)
{
    const std::string path = profileWith("[device]\r\nnet=7\r\nbaud=3\r\nbtr=1C00\r\n29Id=256\r\n29Mask=4095\r\n"
                                         "[filter29]\r\nnum=2\r\n1=00000100-000001FF\r\n2=18FF0000-18FFFFFF\r\n");
    std::uint8_t map[256] = {};
    // 0x81 sets the lowest and the highest bit of byte 4, so 4 * 8 + 0 = 0x20 and 4 * 8 + 7 =
    // 0x27. Unlike a full byte, this would reveal a reversed bit order.
    map[4] = 0x81;  // identifiers 0x20 and 0x27
    ASSERT_TRUE(win::WritePrivateProfileStruct("filter", "active ids", map, sizeof map, path));
    MonitorNet net{LinkedVylan{}};
    readInto(net, path);

    profiles::MonitorProfile gathered;
    // First half of the round trip: the state goes from the net into a fresh profile structure,
    // which is then written, read and applied to a second net.
    net.GatherProfile(gathered, true);
    EXPECT_EQ(gathered.btr, "1C00");
    EXPECT_EQ(gathered.baud, 3);
    // The copy starts empty, so whatever the second net reads from it was put there by
    // WriteMonitorProfile.
    const std::string copy = profileWith("");
    ASSERT_TRUE(profiles::WriteMonitorProfile(copy, gathered, false, {8, 23}));
    MonitorNet again{LinkedVylan{}};
    readInto(again, copy);
    // Comparing the two nets alone would also pass if both had read nothing, so the fixed numbers
    // below are checked as well.
    EXPECT_EQ(again.idTables().edited, net.idTables().edited);
    EXPECT_EQ(again.idTables().enabledCount, 2u);
    EXPECT_EQ(again.filter().Ranges(), net.filter().Ranges());
    EXPECT_EQ(again.filter().Code(), 0x100u);
    EXPECT_EQ(again.filter().Mask(), 4095u);
    EXPECT_EQ(again.netText, "7");
    EXPECT_EQ(again.bitrateBox.selection, 3);
}

}  // namespace
