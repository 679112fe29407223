// The net sections of a profile: "filter", "filter29", "device" and "NetNames".
#include "shell/services/monitor_net.h"

#include "testsupport/test_folders.h"
#include "win/profile.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::string profileWith(const std::string& text)
{
    const auto path = orvek::test::makeScratchFolder("profile") / "net.qrmini";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

TEST(NetProfile, SectionsSetTheTablesTheFilterAndTheFields)
{
    const std::string path = profileWith("[device]\r\nnet=42 - Bench\r\nbaud=-1\r\nbaud-input=47\r\n29Id=256\r\n"
                                         "29Mask=-1\r\n29-Bit=1\r\n[filter29]\r\nnum=3\r\n1=00000100-000001FF\r\n"
                                         "2=00000200-000002FF\r\n[NetNames]\r\nnet7=Rig\r\n");
    std::uint8_t map[256] = {};
    map[2] = 0xFF;  // identifiers 0x10..0x17
    ASSERT_TRUE(win::WritePrivateProfileStruct("filter", "active ids", map, sizeof map, path));

    MonitorNet net{LinkedVylan{}};
    net.ReadProfile(path);
    EXPECT_EQ(net.idTables().enabledCount, 8u);
    EXPECT_EQ(net.idTables().edited[0x10], net::kIdToEnable);
    EXPECT_EQ(net.idTables().edited[0x18], net::kIdDisabled);
    EXPECT_EQ(net.netText, "42");
    EXPECT_EQ(net.bitrateBox.selection, -1);
    EXPECT_EQ(net.bitrateBox.text, "47");
    EXPECT_EQ(net.filter().Code(), 0x100u);
    EXPECT_EQ(net.filter().Mask(), 0x1FFFFFFFu);
    // The third range is missing and reads as 0-0; "29-Bit" 1 adds them all.
    ASSERT_EQ(net.filter().RangeCount(), 1);
    EXPECT_TRUE(net.filter().RangeAt(0).IsAll());
    EXPECT_EQ(net.netNames[7], "Rig");
}

TEST(NetProfile, MissingOrDamagedSectionsLetEverythingThrough)
{
    const std::string path = profileWith("[filter]\r\nactive ids=00FF\r\n[device]\r\nbaud=4\r\nnet=300\r\n");
    MonitorNet net{LinkedVylan{}};
    net.ReadProfile(path);
    EXPECT_EQ(net.idTables().enabledCount, 2048u) << "a damaged map enables every identifier";
    ASSERT_EQ(net.filter().RangeCount(), 1);
    EXPECT_TRUE(net.filter().RangeAt(0).IsAll()) << "without filter29 every 29-bit identifier passes";
    EXPECT_EQ(net.bitrateBox.text, "500.0");
    EXPECT_EQ(net.ReadNetNumber(), 0) << "a net beyond 255 reads as 0";
    EXPECT_EQ(net.netText, "0");

    const std::string ranges = profileWith("[filter29]\r\nnum=1\r\n1=00000100-000001FF\r\n");
    net.ReadProfile(ranges);
    ASSERT_EQ(net.filter().RangeCount(), 1);
    EXPECT_EQ(net.filter().RangeAt(0), IdRange(0x100, 0x1FF, true)) << "the profile's ranges replace the present ones";
}

}  // namespace
