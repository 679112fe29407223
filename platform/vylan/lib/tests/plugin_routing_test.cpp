// Nets that the registry gives a plug-in reach its operation table; the
// others stay with the driver host.

#include "registry/registry.h"
#include "vylan/vylan.h"
#include "vylan/vylan_plugin.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// The probe's frames carry this number back in their data. The three nets are distinct so that
// each plug-in name in SetUpTestSuite claims its own.
constexpr int32_t kProbeNet = 60;
constexpr int32_t kMissingNet = 61;
constexpr int32_t kBadNameNet = 62;

// Writes the net map of one plug-in: 32 bytes hold 256 bits, one for each net from 0 to 255, and a
// net outside that range would index past the array. Net 60 sets bit 4 of byte 7 (60 / 8 = 7, 60 %
// 8 = 4); net 255 sets the top bit of byte 31.
void claim(const std::string& name, std::initializer_list<int32_t> nets)
{
    std::array<uint8_t, 32> logNets{};
    for (const int32_t net : nets)
        logNets[size_t(net) / 8] |= uint8_t(1u << (net % 8));
    const auto key = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\VYLAN\\Plugins\\" + name);
    ASSERT_TRUE(key.ok());
    ASSERT_TRUE(key.value.setBinary("LogNets", logNets).ok());
}

class PluginRouting : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the claims are in the registry before any
    // canOpen.
    static void SetUpTestSuite()
    {
        claim("VylanProbe", {kProbeNet, 255});
        claim("NoSuchPlugin", {kMissingNet});
        claim("bad.name", {kBadNameNet});
    }

    // The last I/O control that reached the probe: code and two words.
    std::array<uint32_t, 3> lastIoctl(VYLAN_HANDLE handle)
    {
        std::array<uint32_t, 3> words{};
        // The probe answers 0x7000 without recording it, so asking does not disturb what is kept.
        // It copies out 12 bytes, which is why the array has three words.
        EXPECT_EQ(canIoctl(handle, 0x7000, words.data()), VYLAN_SUCCESS);
        return words;
    }
};

TEST_F(PluginRouting, EveryEntryPointReachesItsSlot)
{
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    ASSERT_EQ(canOpen(kProbeNet, 0x200, 11, 22, 100, 200, &handle), VYLAN_SUCCESS);

    CMSG frame{};
    int32_t count = 1;
    ASSERT_EQ(canTake(handle, &frame, &count), VYLAN_SUCCESS);
    // The id is 0x100 plus the slot number: take sits in slot 2, read in slot 3.
    EXPECT_EQ(frame.id, 0x102);
    int32_t opened[2];
    std::memcpy(opened, frame.data, sizeof opened);
    EXPECT_EQ(opened[0], kProbeNet);
    EXPECT_EQ(opened[1], 0x200);
    ASSERT_EQ(canRead(handle, &frame, &count, nullptr), VYLAN_SUCCESS);
    EXPECT_EQ(frame.id, 0x103);

    CMSG frames[3]{};
    count = 3;
    EXPECT_EQ(canSend(handle, frames, &count), VYLAN_SUCCESS);
    // The probe takes one off the count, so 2 out of 3 shows that the plug-in's count gets back to
    // the caller.
    EXPECT_EQ(count, 2);

    CMSG_X fd{};
    count = 1;
    EXPECT_EQ(canReadX(handle, &fd, &count, nullptr), VYLAN_NOT_IMPLEMENTED) << "an empty slot";
    EXPECT_EQ(count, 0);

    EXPECT_EQ(canSetBaudrate(handle, 6), VYLAN_SUCCESS);
    // The baud rate call arrives as an I/O control with a four-byte argument. The probe clears
    // both words before it copies, so the last one stays 0.
    EXPECT_EQ(lastIoctl(handle), (std::array<uint32_t, 3>{0x8003, 6, 0}));
    uint32_t baud = 0;
    EXPECT_EQ(canGetBaudrate(handle, &baud), VYLAN_SUCCESS);
    EXPECT_EQ(baud, 0x20000000u | 19200);

    count = 1;
    EXPECT_EQ(canIdRegionAdd(handle, 0x30010, &count), VYLAN_SUCCESS);
    // A range travels as its first and last identifier, eight bytes in all; with a count of 1 both
    // are 0x30010.
    EXPECT_EQ(lastIoctl(handle), (std::array<uint32_t, 3>{0x8005, 0x30010, 0x30010}));
    EXPECT_EQ(canIdDelete(handle, 0x123), VYLAN_SUCCESS);
    // A removal uses the same code as an addition and differs by the top bit of the first word.
    EXPECT_EQ(lastIoctl(handle), (std::array<uint32_t, 3>{0x8005, 0x80000123, 0x123}));
    uint32_t pullUp = 1;
    EXPECT_EQ(canIoctl(handle, VYLAN_IOCTL_SET_LIN_PULLUP, &pullUp), VYLAN_SUCCESS);
    EXPECT_EQ(lastIoctl(handle), (std::array<uint32_t, 3>{66, 1, 0}));

    CAN_IF_STATUS status{};
    ASSERT_EQ(canStatus(handle, &status), VYLAN_SUCCESS);
    EXPECT_EQ(status.hardware, 0x1234);
    EXPECT_NE(status.dll, 0) << "the library adds its own version";
    EXPECT_STREQ(status.boardid, "PROBE CAN");

    ASSERT_EQ(canClose(handle), VYLAN_SUCCESS);
    count = 1;
    // The closed handle must be refused by the next call and by a second close alike.
    EXPECT_EQ(canTake(handle, &frame, &count), VYLAN_INVALID_HANDLE);
    EXPECT_EQ(canClose(handle), VYLAN_INVALID_HANDLE);
}

TEST_F(PluginRouting, OpensThatFail)
{
    // Starts at a value other than VYLAN_NO_HANDLE, so the test sees that a failed open overwrites
    // it.
    VYLAN_HANDLE handle = 5;
    // The probe refuses mode 0xBAD, and its own result code must reach the caller.
    EXPECT_EQ(canOpen(kProbeNet, 0xBAD, 1, 1, 0, 0, &handle), VYLAN_INVALID_PARAMETER);
    EXPECT_EQ(handle, VYLAN_NO_HANDLE);

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(canOpen(kMissingNet, 0, 1, 1, 0, 0, &handle), VYLAN_NET_NOT_FOUND);
    EXPECT_EQ(canOpen(kBadNameNet, 0, 1, 1, 0, 0, &handle), VYLAN_NET_NOT_FOUND);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("net 61: plug-in"), std::string::npos) << errors;
    EXPECT_NE(errors.find("net 62: plug-in"), std::string::npos) << errors;
    // One line for each of the two failed opens, and nothing more.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
}

TEST_F(PluginRouting, UnclaimedNetsStayWithTheDriverHost)
{
    VYLAN_HANDLE plugin = VYLAN_NO_HANDLE, host = VYLAN_NO_HANDLE;
    // Net 255 is the last bit of the probe's map, while no map holds net 42. Both stay open
    // together, so their handles must differ.
    ASSERT_EQ(canOpen(255, 0, 1, 1, 0, 0, &plugin), VYLAN_SUCCESS);
    ASSERT_EQ(canOpen(42, 0, 1, 1, 0, 0, &host), VYLAN_SUCCESS);
    EXPECT_NE(plugin, host);
    CAN_IF_STATUS status{};
    ASSERT_EQ(canStatus(host, &status), VYLAN_SUCCESS);
    EXPECT_STRNE(status.boardid, "PROBE CAN");
    EXPECT_EQ(canClose(host), VYLAN_SUCCESS);
    EXPECT_EQ(canClose(plugin), VYLAN_SUCCESS);
}

}  // namespace
