// libvylan end to end: programs on net 42 of the driver host phantbusd,
// which the first canOpen starts around the virtual CAN driver.

#include "vylan/vylan.h"
#include "wdfhost/wire.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"
#include "win/clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using orvek::test::ChildProcess;
using namespace std::chrono_literals;

namespace {

constexpr const char* kHostProgram = "phantbusd";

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
        if (error || exe.filename() != kHostProgram)
            continue;
        std::ifstream in(entry.path() / "environ", std::ios::binary);
        std::string variable;
        while (std::getline(in, variable, '\0'))
            if (variable == wanted)
                ++count;
    }
    return count;
}

std::string clientProgram()
{
    return orvek::test::binPath("vylan_test_client").string();
}

VYLAN_HANDLE openNet(uint32_t mode = 0, int32_t rxTimeout = 0)
{
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    EXPECT_EQ(canOpen(42, mode, 100, 100, 1000, rxTimeout, &handle), VYLAN_SUCCESS);
    return handle;
}

template <typename T>
std::vector<uint8_t> bytesOf(const T& record)
{
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

void put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = uint8_t(value);
    bytes[offset + 1] = uint8_t(value >> 8);
}

void put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes[offset + i] = uint8_t(value >> (8 * i));
}

void put64(std::vector<uint8_t>& bytes, size_t offset, uint64_t value)
{
    for (size_t i = 0; i < 8; ++i)
        bytes[offset + i] = uint8_t(value >> (8 * i));
}

void putText(std::vector<uint8_t>& bytes, size_t offset, const std::string& text)
{
    std::memcpy(bytes.data() + offset, text.data(), text.size());
}

uint16_t openHandles(VYLAN_HANDLE handle)
{
    CAN_IF_INFO info{};
    EXPECT_EQ(canIoctl(handle, VYLAN_IOCTL_GET_INFO, &info), VYLAN_SUCCESS);
    return info.open_handles;
}

bool waitForHandles(VYLAN_HANDLE handle, uint16_t wanted)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (openHandles(handle) != wanted) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// A read of one frame in another thread, given headStart to be waiting on
// the handle.
std::future<VYLAN_RESULT> blockedRead(VYLAN_HANDLE handle, std::chrono::milliseconds headStart = 200ms)
{
    auto read = std::async(std::launch::async, [handle] {
        CMSG frame{};
        int32_t len = 1;
        return canRead(handle, &frame, &len, nullptr);
    });
    EXPECT_EQ(read.wait_for(headStart), std::future_status::timeout);
    return read;
}

// No thread can be seen waiting in the host, and on a busy machine the
// reading thread may not even have asked by the end of its head start. An
// attempt whose outcome shows that the read came too late is made again
// with twice the head start, up to this one.
constexpr auto kLongestHeadStart = 12800ms;

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(VylanLibrary, TwoProgramsStartingTogetherLeaveOneHost)
{
    ChildProcess first(clientProgram(), {"open"});
    ChildProcess second(clientProgram(), {"open"});
    EXPECT_EQ(first.waitForExit(30s), std::optional<int>(0));
    EXPECT_EQ(second.waitForExit(30s), std::optional<int>(0));
    // A losing starter ends on its own, later on a busy machine.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (hostsServingThisFolder() > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(hostsServingThisFolder(), 1);
}

TEST(VylanLibrary, HandleNumbersStartAt256)
{
    const VYLAN_HANDLE first = openNet();
    const VYLAN_HANDLE second = openNet();
    EXPECT_GE(first, 256);
    EXPECT_GT(second, first);
    EXPECT_EQ(canClose(first), VYLAN_SUCCESS);
    EXPECT_EQ(canClose(second), VYLAN_SUCCESS);
}

TEST(VylanLibrary, WritesNeedABitRate)
{
    const VYLAN_HANDLE handle = openNet();
    ASSERT_EQ(canSetBaudrate(handle, VYLAN_NO_BAUDRATE), VYLAN_SUCCESS);
    CMSG frames[2]{};
    frames[0].id = 1;
    frames[1].id = 2;
    int32_t len = 2;
    EXPECT_EQ(canWrite(handle, frames, &len, nullptr), VYLAN_ERROR_NO_BAUDRATE);
    EXPECT_EQ(len, 0);
    len = 2;
    EXPECT_EQ(canSend(handle, frames, &len), VYLAN_ERROR_NO_BAUDRATE);
    EXPECT_EQ(len, 0);

    ASSERT_EQ(canSetBaudrate(handle, 2), VYLAN_SUCCESS);
    uint32_t baud = 0;
    EXPECT_EQ(canGetBaudrate(handle, &baud), VYLAN_SUCCESS);
    EXPECT_EQ(baud, 2u);
    len = 2;
    EXPECT_EQ(canWrite(handle, frames, &len, nullptr), VYLAN_SUCCESS);
    EXPECT_EQ(len, 2);
    len = 2;
    EXPECT_EQ(canSend(handle, frames, &len), VYLAN_SUCCESS);
    EXPECT_EQ(len, 2);

    // Listen-only refuses every transmission.
    ASSERT_EQ(canSetBaudrate(handle, VYLAN_BAUD_LISTEN_ONLY | 2), VYLAN_SUCCESS);
    len = 1;
    EXPECT_EQ(canWrite(handle, frames, &len, nullptr), VYLAN_ERROR_LOM);
    EXPECT_EQ(canClose(handle), VYLAN_SUCCESS);
}

TEST(VylanLibrary, StatusRecordByteForByte)
{
    const VYLAN_HANDLE handle = openNet();
    CAN_IF_STATUS status;
    std::memset(&status, 0xEE, sizeof status);
    ASSERT_EQ(canStatus(handle, &status), VYLAN_SUCCESS);

    std::vector<uint8_t> expected(28, 0);
    put16(expected, 0, 0x1000);  // hardware 1.0.0
    put16(expected, 2, 0);  // firmware
    put16(expected, 4, 0x4200);  // driver
    put16(expected, 6, 0x4200);  // library
    putText(expected, 12, "ROZ_IVEZERUVA");
    put16(expected, 26, 0x8F7A);  // low half of the net's feature word 0x28F7A
    EXPECT_EQ(bytesOf(status), expected);
    EXPECT_EQ(canClose(handle), VYLAN_SUCCESS);
}

TEST(VylanLibrary, InterfaceInformationByteForByte)
{
    const VYLAN_HANDLE handle = openNet();
    ASSERT_TRUE(waitForHandles(handle, 1));
    CAN_IF_INFO info{};
    ASSERT_EQ(canIoctl(handle, VYLAN_IOCTL_GET_INFO, &info), VYLAN_SUCCESS);

    // The driver's build text: date, time, tool and word size.
    const std::string build(info.drv_build);
    char month[4] = {};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    EXPECT_EQ(std::sscanf(build.c_str(), "%3s %d %d %d:%d:%d", month, &day, &year, &hour, &minute, &second), 6)
        << build;
    EXPECT_TRUE(build.ends_with(" 64-bit")) << build;
    EXPECT_LT(build.size(), 63u);

    std::vector<uint8_t> expected(256, 0);
    put16(expected, 0, 0x1000);
    put16(expected, 4, 0x4200);
    put16(expected, 6, 0x4200);
    put32(expected, 8, 0x28F7A);
    put64(expected, 16, 10'000'000);
    put32(expected, 24, 80'000'000);
    expected[28] = 6;  // controller type
    expected[29] = 1;  // nets
    expected[30] = 42;  // first net
    expected[31] = 2;
    putText(expected, 36, "ROZ_IVEZERUVA");
    putText(expected, 84, build);
    putText(expected, 148, "libvylan 4.2.0 (64-bit)");
    put16(expected, 212, 1);
    put64(expected, 216, 10'000'000);
    EXPECT_EQ(bytesOf(info), expected);

    // The feature bits that the replay tool's scheduled sending needs.
    EXPECT_EQ(info.features & 0x408, 0x408u);
    EXPECT_EQ(canClose(handle), VYLAN_SUCCESS);
}

TEST(VylanLibrary, CommandsTheBoardLacksFailClearly)
{
    const VYLAN_HANDLE handle = openNet();
    uint32_t word = 0;
    EXPECT_EQ(canIoctl(handle, TVX_STATUS, &word), VYLAN_NOT_SUPPORTED);
    EXPECT_EQ(canIoctl(handle, VYLAN_IOCTL_GET_SERIAL, &word), VYLAN_NOT_SUPPORTED);
    EXPECT_EQ(canIoctl(handle, VYLAN_IOCTL_GET_DAR_MODE, &word), VYLAN_NOT_IMPLEMENTED);
    EXPECT_EQ(canIoctl(handle, 0x7777, &word), VYLAN_INVALID_PARAMETER);
    EXPECT_EQ(canIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP, nullptr), VYLAN_INVALID_PARAMETER);
    EXPECT_EQ(canIoctl(12345, VYLAN_IOCTL_FLUSH_RX_FIFO, nullptr), VYLAN_INVALID_HANDLE);
    uint64_t frequency = 0;
    EXPECT_EQ(canIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &frequency), VYLAN_SUCCESS);
    EXPECT_EQ(frequency, 10'000'000u);
    EXPECT_EQ(canClose(handle), VYLAN_SUCCESS);

    VYLAN_HANDLE none = 0;
    EXPECT_EQ(canOpen(300, 0, 1, 1, 0, 0, &none), VYLAN_NET_NOT_FOUND);
    EXPECT_EQ(none, VYLAN_NO_HANDLE);
    EXPECT_EQ(canOpen(43, 0, 1, 1, 0, 0, &none), VYLAN_NET_NOT_FOUND);
    EXPECT_EQ(canOpen(42, VYLAN_MODE_LIN, 1, 1, 0, 0, &none), 0xE000001Au);
    EXPECT_EQ(none, VYLAN_NO_HANDLE);
}

TEST(VylanLibrary, FramesFromAnotherProcessEndABlockedRead)
{
    for (auto headStart = 100ms;; headStart *= 2) {
        const VYLAN_HANDLE handle = openNet();
        ASSERT_EQ(canIdAdd(handle, 0x123), VYLAN_SUCCESS);
        auto firstRead = std::async(std::launch::async, [&] {
            CMSG frames[4]{};
            int32_t len = 4;
            const VYLAN_RESULT result = canRead(handle, frames, &len, nullptr);
            return std::make_tuple(result, len, frames[0]);
        });
        EXPECT_EQ(firstRead.wait_for(headStart), std::future_status::timeout);
        const int64_t before = win::QueryPerformanceCounter();
        ChildProcess sender(clientProgram(), {"send", "3", "291"});
        ASSERT_EQ(sender.waitForExit(30s), std::optional<int>(0));

        // The waiting read ends with the first frame alone; a read that
        // came after the frames takes them all.
        const auto [result, len, frame] = firstRead.get();
        if (len > 1 && headStart < kLongestHeadStart) {
            EXPECT_EQ(canClose(handle), VYLAN_SUCCESS);
            continue;
        }
        EXPECT_EQ(result, VYLAN_SUCCESS);
        ASSERT_EQ(len, 1);
        EXPECT_EQ(frame.id, 0x123);
        EXPECT_EQ(frame.len, 0);
        CMSG_T rest[4]{};
        int32_t count = 4;
        ASSERT_EQ(canTakeT(handle, rest, &count), VYLAN_SUCCESS);
        ASSERT_EQ(count, 2);
        int64_t previous = before;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(rest[i].id, 0x123);
            EXPECT_EQ(rest[i].len, i + 1);
            for (int b = 0; b < 8; ++b)
                EXPECT_EQ(rest[i].data[b], uint8_t((i + 1) * 16 + b));
            EXPECT_GE(int64_t(rest[i].timestamp), previous);
            previous = int64_t(rest[i].timestamp);
        }
        EXPECT_LE(previous, win::QueryPerformanceCounter());
        count = 4;
        EXPECT_EQ(canTake(handle, reinterpret_cast<CMSG*>(rest), &count), VYLAN_SUCCESS);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(canClose(handle), VYLAN_SUCCESS);
        return;
    }
}

TEST(VylanLibrary, CloseFromAnotherThreadEndsABlockedRead)
{
    for (auto headStart = 200ms;; headStart *= 2) {
        const VYLAN_HANDLE handle = openNet();
        auto blocked = blockedRead(handle, headStart);
        EXPECT_EQ(canClose(handle), VYLAN_SUCCESS);
        ASSERT_EQ(blocked.wait_for(60s), std::future_status::ready);
        // A read that came after the close finds no handle.
        const VYLAN_RESULT result = blocked.get();
        if (result == VYLAN_INVALID_HANDLE && headStart < kLongestHeadStart)
            continue;
        EXPECT_EQ(result, VYLAN_HANDLE_FORCED_CLOSE);

        int32_t len = 1;
        CMSG frame{};
        EXPECT_EQ(canTake(handle, &frame, &len), VYLAN_INVALID_HANDLE);
        EXPECT_EQ(canClose(handle), VYLAN_INVALID_HANDLE);
        return;
    }
}
// The blocked read makes its thread the one that reads the host's answers:
// every other call's answer is read by it, including those whose record
// goes both ways.
TEST(VylanLibrary, AnswersReadByAnotherThreadReachTheirCallers)
{
    const VYLAN_HANDLE reading = openNet();
    const VYLAN_HANDLE handle = openNet();
    auto blocked = blockedRead(reading);
    for (int i = 0; i < 300; ++i) {
        CAN_IF_STATUS status{};
        ASSERT_EQ(canStatus(handle, &status), VYLAN_SUCCESS);
        ASSERT_EQ(std::string(status.boardid), "ROZ_IVEZERUVA");
        int32_t count = 4;
        ASSERT_EQ(canIdRegionAdd(handle, 4 * i, &count), VYLAN_SUCCESS);
        ASSERT_EQ(count, 4);
    }
    EXPECT_EQ(canClose(reading), VYLAN_SUCCESS);
    ASSERT_EQ(blocked.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(canClose(handle), VYLAN_SUCCESS);
}

TEST(VylanLibrary, AClientKilledWhileItsReadWaitsLeavesTheNetUsable)
{
    const VYLAN_HANDLE receiver = openNet(0, 60000);  // a safety net for a busy machine
    const VYLAN_HANDLE sender = openNet();
    ASSERT_EQ(canSetBaudrate(sender, 2), VYLAN_SUCCESS);
    ASSERT_EQ(canIdAdd(receiver, 0x55), VYLAN_SUCCESS);
    const pid_t host = hostPid();

    const auto output = orvek::test::makeScratchFolder("reader") / "out.txt";
    ChildProcess reader(clientProgram(), {"read", "85"}, output.string());
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (readFile(output).find("reading") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(waitForHandles(receiver, 3));
    std::this_thread::sleep_for(100ms);  // its read is on its way by now
    reader.kill();

    // Its handle is cleaned up and closed; the others go on.
    EXPECT_TRUE(waitForHandles(receiver, 2));
    CMSG frame{};
    frame.id = 0x55;
    frame.len = 1;
    frame.data[0] = 0xA5;
    int32_t len = 1;
    ASSERT_EQ(canSend(sender, &frame, &len), VYLAN_SUCCESS);
    CMSG received{};
    len = 1;
    ASSERT_EQ(canRead(receiver, &received, &len, nullptr), VYLAN_SUCCESS);
    ASSERT_EQ(len, 1);
    EXPECT_EQ(received.data[0], 0xA5);
    EXPECT_EQ(hostPid(), host);
    EXPECT_EQ(canClose(sender), VYLAN_SUCCESS);
    EXPECT_EQ(canClose(receiver), VYLAN_SUCCESS);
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

// Last: it ends the host that the other tests share.
TEST(VylanLibrary, HostDeathEndsCallsAtOnceAndTheNextOpenStartsAHost)
{
    const VYLAN_HANDLE handle = openNet();
    auto blocked = blockedRead(handle);
    const pid_t host = hostPid();
    ASSERT_GT(host, 0);
    ASSERT_EQ(kill(host, SIGKILL), 0);
    ASSERT_EQ(blocked.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(blocked.get(), VYLAN_WRONG_DEVICE_STATE);

    uint32_t baud = 0;
    EXPECT_EQ(canGetBaudrate(handle, &baud), VYLAN_WRONG_DEVICE_STATE);
    EXPECT_EQ(canClose(handle), VYLAN_SUCCESS);

    const VYLAN_HANDLE again = openNet();
    EXPECT_NE(hostPid(), host);
    EXPECT_EQ(canClose(again), VYLAN_SUCCESS);
}

}  // namespace

namespace {

TEST(VylanLibrary, AHostThatNeverAnswersGivesAnErrorNotAHang)
{
    // A listener on net 43's socket that takes no connection and answers
    // nothing, as a hung host would.
    const auto socket = orvek::test::runtimeFolder() / wdf::wire::deviceSocketName(43);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);

    // The library gives up on its own: the command time-out, not a hang
    // (which the test's own time limit would end).
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    EXPECT_EQ(canOpen(43, 0, 10, 10, 0, 0, &handle), VYLAN_SOCK_CMD_TIMEOUT);
    EXPECT_EQ(handle, VYLAN_NO_HANDLE);
    close(listener);
    std::filesystem::remove(socket);
}

TEST(VylanLibrary, ARequestTooLargeForTheHostIsRefusedBeforeItIsSent)
{
    const VYLAN_HANDLE handle = openNet();
    const VYLAN_HANDLE other = openNet();
    // More records than the host takes in one request: 80 MiB of CMSG_X.
    int32_t len = (80 << 20) / int32_t(sizeof(CMSG_X));
    CMSG_X frame{};
    EXPECT_EQ(canReadX(handle, &frame, &len, nullptr), VYLAN_INVALID_PARAMETER);
    EXPECT_EQ(len, 0);
    // The connection that every handle of the process shares still serves.
    uint32_t baud = 0;
    EXPECT_EQ(canGetBaudrate(other, &baud), VYLAN_SUCCESS);
    canClose(handle);
    canClose(other);
}

}  // namespace
