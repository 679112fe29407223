// Crafted clients on the host's socket: one bad client never harms the
// others, and the host's memory and descriptors stay bounded.
#include "host_process.h"
#include "test_driver_codes.h"
#include "wire_client.h"

#include "connection.h"
#include "wdfhost/wire.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace wdf;

namespace {

// Two fresh clients still exchange: one parks a request, the other releases
// it, and each gets its echo.
void expectPairServed()
{
    WireClient waiting(socketPath());
    WireClient releasing(socketPath());
    const uint32_t waitingFile = waiting.open();
    const uint32_t releasingFile = releasing.open();
    ASSERT_NE(waitingFile, 0u);
    ASSERT_NE(releasingFile, 0u);
    const uint32_t parked = waiting.send(wire::Kind::DeviceControl, waitingFile, kTestPark, {100, 0, 0, 0});
    const auto echo = releasing.call(wire::Kind::DeviceControl, releasingFile, kTestEcho, {4, 2}, 2);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->data, (std::vector<uint8_t>{4, 2}));
    const auto done = waiting.receive();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->requestId, parked);
}

size_t openDescriptors(pid_t pid)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        ++count;
    return count;
}

// Resident memory of the process in KiB.
size_t residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoul(line.substr(6));
    return 0;
}

template <typename Predicate>
bool eventually(Predicate predicate)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(HostileClients, ManyConnectionsBeyondTheDescriptorLimitLeaveTheHostAccepting)
{
    HostProcess host;
    WireClient first(socketPath());
    ASSERT_NE(first.open(), 0u);
    const pid_t pid = host.process().pid();
    const size_t idle = openDescriptors(pid);
    // Room for a few dozen clients only: the rest meet a host out of descriptors.
    const rlimit tight{idle + 40, idle + 40};
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &tight, nullptr), 0);

    for (int round = 0; round < 3; ++round) {
        std::vector<std::unique_ptr<WireClient>> crowd;
        for (int i = 0; i < 100; ++i)
            crowd.push_back(std::make_unique<WireClient>(socketPath()));
        // Each client either got a connection or had it closed at once.
        for (auto& client : crowd)
            client->send(wire::Kind::Create, 0, 0);
        for (auto& client : crowd)
            client->receive(10000);
        // A host that died would leave the next crowd waiting to connect.
        ASSERT_TRUE(host.process().running()) << "round " << round;
    }
    // Gone clients give their descriptors back without a new client coming;
    // connections of the crowd still queued are taken and dropped first.
    EXPECT_TRUE(eventually([&] { return openDescriptors(pid) <= idle + 1; })) << openDescriptors(pid);
    EXPECT_TRUE(eventually([] { return WireClient(socketPath()).open() != 0; }));
    expectPairServed();
}

TEST(HostileClients, RefusedRequestsEndOnlyThatConnection)
{
    HostProcess host;
    struct Case {
        const char* what;
        bool reusesId;
        uint32_t inputLength;
    };
    for (const Case& refused : {Case{"too large", false, wire::kMaxPayload + 1}, Case{"id in use", true, 0}}) {
        SCOPED_TRACE(refused.what);
        WireClient client(socketPath());
        const uint32_t file = client.open();
        ASSERT_NE(file, 0u);
        wire::MessageHeader header;
        header.kind = uint32_t(wire::Kind::DeviceControl);
        header.fileId = file;
        header.controlCode = kTestPark;
        if (refused.reusesId)
            header.requestId = client.send(wire::Kind::DeviceControl, file, kTestPark);
        else
            header.requestId = 99;
        header.inputLength = refused.inputLength;
        ASSERT_TRUE(client.sendRaw(header));
        EXPECT_TRUE(client.closedByHost());
        expectPairServed();
    }
}

TEST(HostileClients, HugeReplySizesTakeNoMemoryUntilSomethingIsDelivered)
{
    HostProcess host;
    WireClient client(socketPath());
    const uint32_t file = client.open();
    ASSERT_NE(file, 0u);
    const pid_t pid = host.process().pid();
    const size_t before = residentKiB(pid);
    // 32 requests that could each be answered with 64 MiB: 2 GiB if taken
    // on the client's word.
    for (int i = 0; i < 32; ++i)
        client.send(wire::Kind::DeviceControl, file, kTestPark, {}, wire::kMaxPayload);
    WireClient observer(socketPath());
    const uint32_t observerFile = observer.open();
    ASSERT_TRUE(eventually([&] {
        const auto answer = observer.call(wire::Kind::DeviceControl, observerFile, kTestCounters, {}, 32);
        return answer && answer->data.size() == sizeof(TestCounters) &&
               reinterpret_cast<const TestCounters*>(answer->data.data())->parked == 32;
    }));
    EXPECT_LT(residentKiB(pid), before + 64 * 1024);
    expectPairServed();
}

TEST(HostileClients, AClientThatNeverReadsIsDroppedWhileOthersAreServed)
{
    // Memory the sanitizer keeps back from freeing would hide the bound.
    const std::string sanitizer = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (sanitizer + ":quarantine_size_mb=0").c_str(), 1);
    HostProcess host;
    setenv("ASAN_OPTIONS", sanitizer.c_str(), 1);
    WireClient deaf(socketPath());
    const uint32_t file = deaf.open();
    ASSERT_NE(file, 0u);
    const pid_t pid = host.process().pid();
    [[maybe_unused]] const size_t before = residentKiB(pid);
    // Echo requests whose answers it never takes, far more than the bound.
    const std::vector<uint8_t> block(256 * 1024, 0x5A);
    bool dropped = false;
    for (int i = 0; i < 2000 && !dropped; ++i) {
        wire::MessageHeader header;
        header.kind = uint32_t(wire::Kind::DeviceControl);
        header.requestId = uint32_t(i + 100);
        header.fileId = file;
        header.controlCode = kTestEcho;
        header.inputLength = header.outputLength = uint32_t(block.size());
        dropped = !deaf.sendRaw(header, block);
    }
    EXPECT_TRUE(dropped || deaf.closedByHost());
#ifndef __SANITIZE_THREAD__  // whose shadow memory grows with every byte touched
    // Answers held, their copies on the way and the string's spare room.
    EXPECT_LT(residentKiB(pid), before + 3 * Connection::kMaxHeldBytes / 1024);
#endif
    expectPairServed();
}

TEST(RuntimeFolder, SocketIsPrivateWhateverTheUmask)
{
    const mode_t saved = umask(0);
    auto host = std::make_unique<HostProcess>();
    umask(saved);
    WireClient client(socketPath());
    ASSERT_TRUE(client.connected());
    struct stat status { };
    ASSERT_EQ(lstat(socketPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(RuntimeFolder, AnUnsafeFolderIsRefusedAndNothingIsTouched)
{
    const auto scratch = orvek::test::makeScratchFolder("folders");
    const auto target = scratch / "elsewhere";
    std::filesystem::create_directory(target);
    struct Case {
        const char* problem;
        std::filesystem::path folder;
    };
    std::vector<Case> cases;
    std::filesystem::create_directory_symlink(target, scratch / "link");
    cases.push_back({"is a symbolic link", scratch / "link"});
    std::filesystem::create_directory(scratch / "open");
    std::filesystem::permissions(scratch / "open", std::filesystem::perms::all);
    cases.push_back({"is writable by other users", scratch / "open"});
    if (geteuid() == 0) {
        std::filesystem::create_directory(scratch / "foreign");
        ASSERT_EQ(chown((scratch / "foreign").c_str(), 65534, 65534), 0);
        cases.push_back({"belongs to another user", scratch / "foreign"});
    }
    const std::string saved = std::getenv("ORVEK_RUNTIME_DIR");
    for (const auto& unsafe : cases) {
        SCOPED_TRACE(unsafe.problem);
        setenv("ORVEK_RUNTIME_DIR", unsafe.folder.c_str(), 1);
        const auto run =
            orvek::test::runProgram(orvek::test::binPath("wdfhost_test_host").string(), {}, std::chrono::seconds(20));
        setenv("ORVEK_RUNTIME_DIR", saved.c_str(), 1);
        EXPECT_EQ(run.exitCode, kHostExitFailed);
        EXPECT_NE(run.err.find(unsafe.folder.string() + " " + unsafe.problem), std::string::npos) << run.err;
        if (unsafe.problem != std::string("is a symbolic link")) {
            EXPECT_TRUE(std::filesystem::is_empty(unsafe.folder));
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(target));
}

}  // namespace
