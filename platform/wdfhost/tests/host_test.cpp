/*
 * Runs a test host as a child process and checks, over its sockets, what clients see when files
 * close, clients die, or the board is suspended or removed. Tests that use HostProcess also check,
 * as it goes out of scope, that SIGTERM ends the host with kHostExitOk. The driver's counters,
 * fetched by an ordinary request, show what reached the driver. Requests on different connections
 * have no fixed order, so tests wait for a counter before they rely on a parked request.
 */
#include "host_process.h"
#include "test_driver_codes.h"
#include "wire_client.h"

#include "registry/registry.h"
#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"
#include "wdfhost/control.h"
#include "wdfhost/host.h"
#include "wdfhost/ntstatus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

using namespace wdf;
using orvek::test::ChildProcess;

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A missing answer or one of the wrong size gives all zeros. A loop waiting for a nonzero count
// then just tries again, but a check for zero cannot tell this from a real zero.
TestCounters counters(WireClient& client, uint32_t file)
{
    const auto answer = client.call(wire::Kind::DeviceControl, file, kTestCounters, {}, sizeof(TestCounters));
    TestCounters result{};
    if (answer && answer->data.size() == sizeof result)
        std::memcpy(&result, answer->data.data(), sizeof result);
    return result;
}

// Waits until the board holds count parked requests: a request sent on one
// connection may reach the driver after one sent later on another.
bool waitUntilParked(WireClient& client, uint32_t file, uint32_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (counters(client, file).parked != count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The bytes are in the machine's own order, which is enough because test and host run on the same
// machine.
std::vector<uint8_t> milliseconds(uint32_t ms)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &ms, 4);
    return bytes;
}

TEST(DriverHost, TwoStartersLeaveOneHostThatLogsAndWritesTheRegistry)
{
    auto first = std::make_unique<ChildProcess>(orvek::test::binPath("wdfhost_test_host").string());
    auto second = std::make_unique<ChildProcess>(orvek::test::binPath("wdfhost_test_host").string());
    // Exactly one of the two gives way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Ends as soon as one host has exited; the deadline keeps two hosts that both stay up from
    // hanging the test.
    while (first->running() && second->running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // If neither gave way, second counts as the loser and the exit code check below fails.
    auto& loser = first->running() ? *second : *first;
    auto& winner = first->running() ? *first : *second;
    EXPECT_EQ(loser.waitForExit(std::chrono::seconds(1)), std::optional<int>(kHostExitAlreadyRunning));
    ASSERT_TRUE(winner.running());

    WireClient client(socketPath());
    ASSERT_TRUE(client.connected());
    const uint32_t file = client.open();
    ASSERT_NE(file, 0u);
    // Room for 8 bytes but only 3 sent: the answer must have the echoed length, not the room
    // offered.
    const auto echo = client.call(wire::Kind::DeviceControl, file, kTestEcho, {1, 2, 3}, 8);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->status, STATUS_SUCCESS);
    EXPECT_EQ(echo->data, (std::vector<uint8_t>{1, 2, 3}));

    // Its sockets answer a moment before it marks itself ready.
    const auto lockFile = orvek::test::runtimeFolder() / wire::kHostLockFile;
    std::string lock;
    const auto readyBy = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((lock = readFile(lockFile)).find("ready") == std::string::npos && std::chrono::steady_clock::now() < readyBy)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The host first writes its pid alone and later replaces it with the ready line. Comparing the
    // whole text also shows that nothing of the first version is left.
    EXPECT_EQ(lock, std::to_string(winner.pid()) + " ready\n");
    EXPECT_NE(readFile(orvek::test::runtimeFolder() / wire::kEventLogFile)
                  .find("Information 0x40070013 unique 0x5: \\DosDevices\\CAN2A successfully created for Card Unknown"),
              std::string::npos);
    const auto board =
        reg::Key::open(reg::Root::Machine, "System\\CurrentControlSet\\Enum\\ROOT\\PHANTBUS\\0000\\Device Parameters");
    ASSERT_TRUE(board.ok());
    // A missing value reads as 0 and so fails against 42.
    EXPECT_EQ(board.value.queryDword("BaseNet").valueOr(0), 42u);

    winner.terminate();
    EXPECT_EQ(winner.waitForExit(std::chrono::seconds(20)), std::optional<int>(kHostExitOk));
}

TEST(DriverHost, RequestsPendAndCompleteLaterInAnyOrder)
{
    HostProcess host;
    WireClient client(socketPath());
    const uint32_t file = client.open();
    ASSERT_NE(file, 0u);

    // The payload makes this park end by itself after 300 ms. The echo sent after it must be
    // answered first, which shows that a pending request does not block its connection; the
    // answers are told apart by request id.
    const uint32_t parked = client.send(wire::Kind::DeviceControl, file, kTestPark, milliseconds(300));
    const uint32_t echo = client.send(wire::Kind::DeviceControl, file, kTestEcho, {7}, 1);
    const auto first = client.receive();
    const auto second = client.receive();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->requestId, echo);
    EXPECT_EQ(second->requestId, parked);
    EXPECT_EQ(second->status, STATUS_SUCCESS);

    // Released from another client's request.
    const uint32_t waiting = client.send(wire::Kind::DeviceControl, file, kTestPark);
    WireClient other(socketPath());
    const uint32_t otherFile = other.open();
    // Without this wait the release could reach the driver before the park and find nothing to
    // release, and the receive below would have no answer to read.
    ASSERT_TRUE(waitUntilParked(other, otherFile, 1));
    ASSERT_TRUE(other.call(wire::Kind::DeviceControl, otherFile, kTestRelease));
    const auto released = client.receive();
    ASSERT_TRUE(released);
    EXPECT_EQ(released->requestId, waiting);
    EXPECT_EQ(released->status, STATUS_SUCCESS);

    // A file the client does not have.
    const auto stray = client.call(wire::Kind::DeviceControl, 999, kTestEcho);
    ASSERT_TRUE(stray);
    EXPECT_EQ(stray->status, STATUS_INVALID_HANDLE);
}

// The close is sent right behind the park on the same connection, without waiting for the park to
// reach the driver. The park's cancelled answer must still come before the close's own.
TEST(DriverHost, ClosingAFileCancelsItsPendingRequestFirst)
{
    HostProcess host;
    WireClient client(socketPath());
    const uint32_t file = client.open();
    const uint32_t parked = client.send(wire::Kind::DeviceControl, file, kTestPark);
    const uint32_t closing = client.send(wire::Kind::Close, file, 0);
    const auto first = client.receive();
    const auto second = client.receive();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->requestId, parked);
    EXPECT_EQ(first->status, STATUS_CANCELLED);
    EXPECT_EQ(second->requestId, closing);
    EXPECT_EQ(second->status, STATUS_SUCCESS);

    // The first file is closed, so the counters need a new one. They are kept across files, which
    // is why this one sees the first one's cleanup and close.
    const uint32_t probe = client.open();
    const auto seen = counters(client, probe);
    EXPECT_EQ(seen.cleanups, 1u);
    EXPECT_EQ(seen.closes, 1u);
}

TEST(DriverHost, KilledClientLeavesHostHealthy)
{
    HostProcess host;
    WireClient observer(socketPath());
    const uint32_t file = observer.open();
    {
        ChildProcess client(orvek::test::binPath("wdfhost_park_client").string(), {socketPath().string()});
        // The client must not be killed sooner: its request might never reach the driver, and the
        // cancel expected below would not happen.
        ASSERT_TRUE(waitUntilParked(observer, file, 1));
        client.kill();
    }
    TestCounters seen{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The host notices the dead client in its own time, so this polls. The close callback ends a
    // file's life, so once it is counted the cancel and cleanup can be checked without more
    // waiting.
    while ((seen = counters(observer, file)).closes == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(seen.parked, 0u);
    EXPECT_EQ(seen.cancels, 1u);
    EXPECT_EQ(seen.cleanups, 1u);
    EXPECT_EQ(seen.closes, 1u);

    // The observer's connection and file must still work after the other client's death.
    const auto echo = observer.call(wire::Kind::DeviceControl, file, kTestEcho, {9}, 1);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->data, std::vector<uint8_t>{9});
}

TEST(DriverHost, SuspendEndsPendingWorkUntilResume)
{
    HostProcess host;
    WireClient client(socketPath());
    const uint32_t file = client.open();
    ASSERT_NE(file, 0u);
    // The request id is not kept: waitUntilParked takes in its own answers, so the park is the
    // only request outstanding and the next answer received must be its.
    client.send(wire::Kind::DeviceControl, file, kTestPark);
    ASSERT_TRUE(waitUntilParked(client, file, 1));

    ASSERT_EQ(sendHostCommand(socketPath(), wire::HostCommand::Suspend), STATUS_SUCCESS);
    const auto cancelled = client.receive();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->status, STATUS_CANCELLED);
    // The driver purged its queue on the way down.
    const auto refused = client.call(wire::Kind::DeviceControl, file, kTestEcho, {5}, 1);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, STATUS_CANCELLED);

    // Powering up restarts the queue, which also lifts the driver's purge, so the echo refused a
    // moment ago now succeeds on the same file.
    ASSERT_EQ(sendHostCommand(socketPath(), wire::HostCommand::Resume), STATUS_SUCCESS);
    const auto answered = client.call(wire::Kind::DeviceControl, file, kTestEcho, {5}, 1);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, STATUS_SUCCESS);
    const auto seen = counters(client, file);
    EXPECT_EQ(seen.suspends, 1u);
    EXPECT_EQ(seen.resumes, 1u);
}

TEST(DriverHost, SurpriseRemovalRefusesNewFilesAndKeepsClose)
{
    HostProcess host;
    WireClient client(socketPath());
    const uint32_t file = client.open();
    ASSERT_NE(file, 0u);
    ASSERT_EQ(sendHostCommand(socketPath(), wire::HostCommand::SurpriseRemoval), STATUS_SUCCESS);

    // A new file gets STATUS_DEVICE_REMOVED, while a request on the file already open is cancelled
    // instead.
    const auto refused = client.call(wire::Kind::Create, 0, 0);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, STATUS_DEVICE_REMOVED);
    const auto request = client.call(wire::Kind::DeviceControl, file, kTestEcho);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->status, STATUS_CANCELLED);
    // Closing must work after the removal too, so that a client can still give up the file it
    // holds.
    const auto closed = client.call(wire::Kind::Close, file, 0);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->status, STATUS_SUCCESS);
}

TEST(DriverHost, EndsWhenItsRuntimeFolderDisappears)
{
    // A folder of its own, since removing the shared one would take away what the other tests use.
    const auto folder = orvek::test::makeScratchFolder("runtime");
    // The variable must be set in the test's environment, because a std::string cannot be made
    // from a null pointer.
    const std::string saved = std::getenv("ORVEK_RUNTIME_DIR");
    // The child takes its environment when it starts, so the variable is changed just for that
    // moment and then restored for this process.
    setenv("ORVEK_RUNTIME_DIR", folder.c_str(), 1);
    ChildProcess host(orvek::test::binPath("wdfhost_test_host").string());
    setenv("ORVEK_RUNTIME_DIR", saved.c_str(), 1);

    WireClient client(folder / "CAN2A");
    // Shows that the host is serving this folder before it is removed.
    ASSERT_TRUE(client.connected());
    // The host looks for its lock file at least every 2 seconds while idle, so 20 seconds leave
    // ample room. The client is still connected here and must not keep the host alive.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(host.waitForExit(std::chrono::seconds(20)), std::optional<int>(kHostExitOk));
}

}  // namespace
