#include "vylan/vylan.h"
#include "wdfhost/wire.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"
#include "win/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>

using orvek::test::ChildProcess;
using namespace std::chrono_literals;

namespace {

// Until the virtual CAN driver joins the host, the library starts the host
// around the test driver.
[[maybe_unused]] const bool hostChosen = (setenv("ORVEK_PHANTBUSD", TEST_HOST_PROGRAM, 1), true);

pid_t hostPid()
{
    std::ifstream in(orvek::test::runtimeFolder() / wdf::wire::kHostLockFile);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

// The host processes that serve this test's runtime folder.
int hostsServingThisFolder()
{
    const std::string wanted = "ORVEK_RUNTIME_DIR=" + orvek::test::runtimeFolder().string();
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::error_code error;
        const auto exe = std::filesystem::read_symlink(entry.path() / "exe", error);
        if (error || exe.filename() != std::filesystem::path(TEST_HOST_PROGRAM).filename())
            continue;
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        std::string variable;
        while (std::getline(in, variable, '\0'))
            if (variable == wanted)
                ++count;
    }
    return count;
}

VYLAN_HANDLE openNet(uint32_t mode = 0, int32_t rxTimeout = 0)
{
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    EXPECT_EQ(canOpen(42, mode, 100, 100, 1000, rxTimeout, &handle), VYLAN_SUCCESS);
    return handle;
}

TEST(VylanLibrary, TwoProgramsStartingTogetherLeaveOneHost)
{
    ChildProcess first(orvek::test::binPath("vylan_test_client").string(), {"open"});
    ChildProcess second(orvek::test::binPath("vylan_test_client").string(), {"open"});
    EXPECT_EQ(first.waitForExit(30s), std::optional<int>(0));
    EXPECT_EQ(second.waitForExit(30s), std::optional<int>(0));
    std::this_thread::sleep_for(200ms);  // a losing starter is gone by now
    EXPECT_EQ(hostsServingThisFolder(), 1);
}

// Before any program of the tests sets a bit rate on the net.
TEST(VylanLibrary, ResultsAndRecords)
{
    const VYLAN_HANDLE handle = openNet();
    CMSG frame{};
    frame.id = 1;
    int32_t len = 1;
    EXPECT_EQ(canSend(handle, &frame, &len), VYLAN_ERROR_NO_BAUDRATE);
    EXPECT_EQ(len, 0);
    ASSERT_EQ(canSetBaudrate(handle, 2), VYLAN_SUCCESS);
    len = 1;
    EXPECT_EQ(canSend(handle, &frame, &len), VYLAN_SUCCESS);
    EXPECT_EQ(len, 1);

    CAN_IF_STATUS status{};
    ASSERT_EQ(canStatus(handle, &status), VYLAN_SUCCESS);
    EXPECT_EQ(status.hardware, 0x1000);
    EXPECT_EQ(status.driver, 0x4200);
    EXPECT_EQ(status.dll, 0x4200);
    EXPECT_STREQ(status.boardid, "ROZ_IVEZERUVA");
    EXPECT_EQ(status.features, 0x8F7A);

    uint32_t word = 0;
    EXPECT_EQ(canIoctl(handle, TVX_STATUS, &word), VYLAN_NOT_SUPPORTED);
    EXPECT_EQ(canIoctl(handle, 0x7777, &word), VYLAN_INVALID_PARAMETER);
    EXPECT_EQ(canIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP, nullptr), VYLAN_INVALID_PARAMETER);
    EXPECT_EQ(canIoctl(12345, VYLAN_IOCTL_FLUSH_RX_FIFO, nullptr), VYLAN_INVALID_HANDLE);
    EXPECT_EQ(canClose(handle), VYLAN_SUCCESS);

    VYLAN_HANDLE none = 0;
    EXPECT_EQ(canOpen(300, 0, 1, 1, 0, 0, &none), VYLAN_NET_NOT_FOUND);
    EXPECT_EQ(none, VYLAN_NO_HANDLE);
    EXPECT_EQ(canOpen(43, 0, 1, 1, 0, 0, &none), VYLAN_NET_NOT_FOUND);
}

TEST(VylanLibrary, FramesFromAnotherProcessEndABlockedRead)
{
    const VYLAN_HANDLE handle = openNet();
    ASSERT_EQ(canIdAdd(handle, 0x123), VYLAN_SUCCESS);
    auto firstRead = std::async(std::launch::async, [&] {
        CMSG frame{};
        int32_t len = 1;
        const VYLAN_RESULT result = canRead(handle, &frame, &len, nullptr);
        return std::make_tuple(result, len, frame);
    });
    std::this_thread::sleep_for(100ms);
    const int64_t before = win::QueryPerformanceCounter();
    ChildProcess sender(orvek::test::binPath("vylan_test_client").string(), {"send", "3", "291"});
    ASSERT_EQ(sender.waitForExit(30s), std::optional<int>(0));

    const auto [result, len, frame] = firstRead.get();
    EXPECT_EQ(result, VYLAN_SUCCESS);
    EXPECT_EQ(len, 1);
    EXPECT_EQ(frame.id, 0x123);
    EXPECT_EQ(frame.len, 0);
    CMSG_T rest[4]{};
    int32_t count = 4;
    ASSERT_EQ(canTakeT(handle, rest, &count), VYLAN_SUCCESS);
    ASSERT_EQ(count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rest[i].id, 0x123);
        EXPECT_EQ(rest[i].len, i + 1);
        EXPECT_EQ(rest[i].data[7], uint8_t((i + 1) * 16 + 7));
        EXPECT_GE(int64_t(rest[i].timestamp), before);
        EXPECT_LE(int64_t(rest[i].timestamp), win::QueryPerformanceCounter());
    }
    EXPECT_EQ(canClose(handle), VYLAN_SUCCESS);
}

TEST(VylanLibrary, CloseFromAnotherThreadEndsABlockedRead)
{
    const VYLAN_HANDLE handle = openNet();
    auto blocked = std::async(std::launch::async, [&] {
        CMSG frame{};
        int32_t len = 1;
        return canRead(handle, &frame, &len, nullptr);
    });
    EXPECT_EQ(blocked.wait_for(200ms), std::future_status::timeout);
    EXPECT_EQ(canClose(handle), VYLAN_SUCCESS);
    ASSERT_EQ(blocked.wait_for(10s), std::future_status::ready);
    const VYLAN_RESULT result = blocked.get();
    EXPECT_TRUE(result == VYLAN_HANDLE_FORCED_CLOSE || result == VYLAN_INVALID_HANDLE) << result;

    int32_t len = 1;
    CMSG frame{};
    EXPECT_EQ(canTake(handle, &frame, &len), VYLAN_INVALID_HANDLE);
    EXPECT_EQ(canClose(handle), VYLAN_INVALID_HANDLE);
}

TEST(VylanLibrary, FormatErrorNamesTheCodes)
{
    const std::pair<VYLAN_RESULT, const char*> cases[] = {
        {VYLAN_SUCCESS, "VYLAN_SUCCESS"},
        {VYLAN_HANDLE_FORCED_CLOSE, "VYLAN_HANDLE_FORCED_CLOSE"},
        {VYLAN_INSUFFICIENT_RESOURCES, "VYLAN_INSUFFICIENT_RESOURCES"},
        {VYLAN_RX_TIMEOUT, "VYLAN_RX_TIMEOUT"},
        {VYLAN_INVALID_DRIVER, "VYLAN_INVALID_DRIVER"},
        {VYLAN_SOCK_HOST_NOT_FOUND, "VYLAN_SOCK_HOST_NOT_FOUND"},
    };
    for (const auto& [code, name] : cases) {
        char text[256] = "x";
        EXPECT_EQ(canFormatError(code, 1, text, 255), VYLAN_SUCCESS);
        EXPECT_STREQ(text, name);
    }
    char text[8] = "x";
    EXPECT_NE(canFormatError(0xE0000003, 1, text, sizeof text), VYLAN_SUCCESS);
    EXPECT_STREQ(text, "");
    EXPECT_NE(canFormatError(VYLAN_RX_TIMEOUT, 1, text, sizeof text), VYLAN_SUCCESS);  // does not fit
}

TEST(VylanLibrary, HostDeathEndsCallsAtOnceAndTheNextOpenStartsAHost)
{
    const VYLAN_HANDLE handle = openNet();
    auto blocked = std::async(std::launch::async, [&] {
        CMSG frame{};
        int32_t len = 1;
        return canRead(handle, &frame, &len, nullptr);
    });
    EXPECT_EQ(blocked.wait_for(200ms), std::future_status::timeout);
    const pid_t host = hostPid();
    ASSERT_GT(host, 0);
    ASSERT_EQ(kill(host, SIGKILL), 0);
    ASSERT_EQ(blocked.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(blocked.get(), VYLAN_WRONG_DEVICE_STATE);

    uint32_t baud = 0;
    EXPECT_EQ(canGetBaudrate(handle, &baud), VYLAN_WRONG_DEVICE_STATE);
    EXPECT_EQ(canClose(handle), VYLAN_SUCCESS);

    const VYLAN_HANDLE again = openNet();
    EXPECT_NE(hostPid(), host);
    EXPECT_EQ(canClose(again), VYLAN_SUCCESS);
}

}  // namespace
