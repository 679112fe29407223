// A board's restart through the device manager: the running driver host
// drops the board and adds it again from the registry, while its other
// boards run on; VYLAN programs see the board's new net.
#include "driver_host_process.h"

#include <panelix/devices.h>
#include <registry/registry.h>
#include <testsupport/child_process.h>
#include <testsupport/test_folders.h>
#include <vylan/vylan.h>
#include <wdfhost/host.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;
using orvek::test::binPath;
using orvek::test::runProgram;

constexpr const char* kFirstBoard = "ROOT\\PHANTBUS\\0000";
constexpr const char* kSecondBoard = "ROOT\\PHANTBUS\\0001";

// A read waits up to a minute for its frame: a safety net for a busy machine.
VYLAN_RESULT openNet(int net, VYLAN_HANDLE& handle)
{
    return canOpen(net, 0, 10, 10, 1000, 60000, &handle);
}

// A frame sent on one handle of the net reaches another handle of it.
void expectFramesExchanged(int net)
{
    VYLAN_HANDLE sender = VYLAN_NO_HANDLE;
    VYLAN_HANDLE receiver = VYLAN_NO_HANDLE;
    ASSERT_EQ(openNet(net, sender), VYLAN_SUCCESS);
    ASSERT_EQ(openNet(net, receiver), VYLAN_SUCCESS);
    ASSERT_EQ(canSetBaudrate(sender, 2), VYLAN_SUCCESS);
    ASSERT_EQ(canIdAdd(receiver, 0x321), VYLAN_SUCCESS);
    CMSG frame{};
    frame.id = 0x321;
    frame.len = 2;
    frame.data[0] = 0x5A;
    frame.data[1] = std::uint8_t(net);
    int32_t count = 1;
    ASSERT_EQ(canSend(sender, &frame, &count), VYLAN_SUCCESS);
    CMSG received{};
    count = 1;
    ASSERT_EQ(canRead(receiver, &received, &count, nullptr), VYLAN_SUCCESS);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(received.id, 0x321);
    EXPECT_EQ(received.data[1], std::uint8_t(net));
    EXPECT_EQ(canClose(sender), VYLAN_SUCCESS);
    EXPECT_EQ(canClose(receiver), VYLAN_SUCCESS);
}

orvek::test::RunResult devmgr(const std::vector<std::string>& args)
{
    return runProgram(binPath("devmgr").string(), args);
}

TEST(BoardRestart, TheBoardComesBackOnItsNewNetAndTheOthersRunOn)
{
    reg::Key::create(reg::Root::Machine, "System\\CurrentControlSet\\Enum").value.deleteKeyTree("");
    ASSERT_EQ(devmgr({"--install"}).out, std::string(kFirstBoard) + "\n");
    ASSERT_EQ(devmgr({"--install"}).out, std::string(kSecondBoard) + "\n");

    // Without a host there is nothing to restart: the board starts with the next one.
    const auto early = devmgr({"--restart", kFirstBoard});
    EXPECT_EQ(early.exitCode, 0);
    EXPECT_NE(early.err.find("no driver host runs"), std::string::npos) << early.err;

    const DriverHostProcess host([](std::optional<int> exit, const std::string& errors) {
        EXPECT_EQ(exit, std::optional<int>(wdf::kHostExitOk)) << errors;
    });
    VYLAN_HANDLE other = VYLAN_NO_HANDLE;
    ASSERT_EQ(openNet(43, other), VYLAN_SUCCESS);
    ASSERT_EQ(canSetBaudrate(other, 2), VYLAN_SUCCESS);
    expectFramesExchanged(42);

    reg::Key::open(reg::Root::Machine, panelix::hardwareKeyPath(kFirstBoard)).value.setDword("BaseNet", 50);
    const auto restarted = devmgr({"--restart", kFirstBoard});
    ASSERT_EQ(restarted.exitCode, 0) << restarted.err;

    VYLAN_HANDLE gone = VYLAN_NO_HANDLE;
    EXPECT_EQ(openNet(42, gone), VYLAN_NET_NOT_FOUND);
    expectFramesExchanged(50);
    CAN_IF_STATUS status{};
    EXPECT_EQ(canStatus(other, &status), VYLAN_SUCCESS) << "the second board ran on";
    EXPECT_EQ(canClose(other), VYLAN_SUCCESS);

    // A disabled board is not added again; an unknown device is refused.
    ASSERT_EQ(devmgr({"--disable", kSecondBoard}).exitCode, 0);
    ASSERT_EQ(devmgr({"--restart", kSecondBoard}).exitCode, 0);
    EXPECT_EQ(openNet(43, gone), VYLAN_NET_NOT_FOUND);
    expectFramesExchanged(50);
    EXPECT_NE(devmgr({"--restart", "ROOT\\PHANTBUS\\0009"}).exitCode, 0);
}

}  // namespace
