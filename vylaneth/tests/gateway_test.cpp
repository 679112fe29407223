// The gateway plug-in through libvylan against the gateway simulator on
// 127.0.0.1.

#include "gateway_sim.h"

#include "registry/registry.h"
#include "vylan/vylan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using gatewaysim::GatewaySim;

// Net that instance 0 serves throughout. claimNets also claims the one above it, 61, so that
// RegistryInstances can move the instance there.
constexpr int32_t kNet = 60;

// Creates the key that holds the numbered instance values and hands it back for writing. A failure
// is recorded with EXPECT_TRUE, because ASSERT macros need a function that returns void.
reg::Key instances()
{
    const auto key = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\CanInterfaces\\Ethernet");
    EXPECT_TRUE(key.ok());
    return key.value;
}

// Writes the bit map of nets the plug-in answers for: one bit per net, byte net / 8, bit net % 8.
// Nets 60 and 61 set bits 4 and 5 of byte 7, giving 0x30, and net 51 sets bit 3 of byte 6, giving
// 0x08.
void claimNets()
{
    std::array<uint8_t, 32> logNets{};
    for (int net : {kNet, kNet + 1, 51})
        logNets[size_t(net / 8)] |= uint8_t(1u << (net % 8));
    const auto plugin = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\VYLAN\\Plugins\\Vylaneth");
    ASSERT_TRUE(plugin.ok());
    plugin.value.setBinary("LogNets", logNets);
}

// Instance 0 on net 60, pointed at the simulator. The time limits only end
// waits for a gateway that never answers: the cases that want one give a
// short limit, the others a long one that a busy machine never reaches.
void configure(uint16_t port, int timeoutMs = 30000, const std::string& peer = "127.0.0.1")
{
    // The trailing 0 of each value name is the instance number. Both time limits get the same
    // value; the keep-alive test overwrites two of these values afterwards and before it opens a
    // handle.
    const auto key = instances();
    key.setDword("Net0", kNet);
    key.setString("PeerName0", peer);
    key.setDword("PeerPort0", port);
    key.setDword("ConnTimeout0", uint32_t(timeoutMs));
    key.setDword("CmdTimeout0", uint32_t(timeoutMs));
    key.setDword("KeepAliveTime0", 2500);
}

// Polls a condition that another thread makes true. The condition runs at least once and again
// after each 5 ms pause, so it must be cheap and may be repeated. The deadline is looked at after
// a failed try, so a condition that holds at once succeeds whatever the limit.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 60s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Each test gets its own simulator and port, and SetUp points instance 0 at it before the test
// body opens anything. TearDown closes what the test left open while gateway_ is still alive,
// since members are destroyed after TearDown. Tests that end a handle themselves go through close,
// which takes it out of opened_ so that it is not closed twice.
class Gateway : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs once before the first test of the suite, so the net map is in the registry before
        // any canOpen.
        instances();
        claimNets();
    }

    void SetUp() override { configure(gateway_.port()); }

    void TearDown() override
    {
        // Also runs after a failed ASSERT has left the test body early. The results are ignored,
        // because a failed open has put its handle value in the list as well.
        for (VYLAN_HANDLE handle : opened_)
            canClose(handle);
    }

    VYLAN_HANDLE open(uint32_t mode = 0, int32_t txTimeout = 1000, int32_t rxTimeout = 1000, int32_t net = kNet)
    {
        VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
        // EXPECT rather than ASSERT, because the method returns a value; a failed open therefore
        // lets the test go on with whatever the handle then holds.
        EXPECT_EQ(canOpen(net, mode, 100, 100, txTimeout, rxTimeout, &handle), VYLAN_SUCCESS);
        opened_.push_back(handle);
        return handle;
    }

    void close(VYLAN_HANDLE handle)
    {
        EXPECT_EQ(canClose(handle), VYLAN_SUCCESS);
        std::erase(opened_, handle);
    }

    GatewaySim gateway_;
    std::vector<VYLAN_HANDLE> opened_;
};

// Pins the first three commands of a new connection to exact bytes, with numbers in network byte
// order. The header takes 24 bytes: "CECM", sequence number, command, a zero word, payload length
// at offset 16, another zero word.
TEST_F(Gateway, SetUpExchangeByteForByte)
{
    const VYLAN_HANDLE handle = open();
    const auto commands = gateway_.commands();
    ASSERT_GE(commands.size(), 3u);
    // INFO, SESSION, SERVER_SEND_TIMEOUT; synchronous numbers carry bit 31.
    const std::vector<uint8_t> info = {'C', 'E', 'C', 'M', 0x80, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0,
                                       0,   0,   0,   40,  0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    // The header's 24 bytes plus the payload length of 40 at offset 16 make 64. The list spells
    // out the first 32 bytes and the next check requires zeros in the rest.
    ASSERT_EQ(commands[0].size(), 64u);
    EXPECT_TRUE(std::equal(info.begin(), info.end(), commands[0].begin()));
    EXPECT_TRUE(std::all_of(commands[0].begin() + 32, commands[0].end(), [](uint8_t b) { return b == 0; }));
    const std::vector<uint8_t> session = {'C', 'E', 'C', 'M', 0x80, 0, 0, 2, 0, 0, 0, 5, 0, 0,
                                          0,   0,   0,   0,   0,    4, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(commands[1], session);
    // The four payload bytes 0, 0, 3, 0xE8 are 1000 in decimal.
    const std::vector<uint8_t> sendTimeout = {'C', 'E', 'C', 'M', 0x80, 0, 0, 3, 0, 0, 0, 12, 0, 0,
                                              0,   0,   0,   0,   0,    4, 0, 0, 0, 0, 0, 0,  3, 0xE8};
    EXPECT_EQ(commands[2], sendTimeout);
    CAN_IF_STATUS status{};
    ASSERT_EQ(canStatus(handle, &status), VYLAN_SUCCESS);
    EXPECT_EQ(status.firmware, 0x0102);
    EXPECT_EQ(status.hardware, 0x0304);
    EXPECT_EQ(status.boardstatus, 0x07000506u);
    EXPECT_EQ(std::string(status.boardid, 14), "WIRAGO-SIM-001");
    EXPECT_EQ(status.features, 0x0800);
}

// Two handles share one connection, so a frame written by one can be seen by the other as a local
// copy.
TEST_F(Gateway, BitRateAndFramesBothWays)
{
    const VYLAN_HANDLE sender = open();
    const VYLAN_HANDLE listener = open();
    ASSERT_EQ(canSetBaudrate(sender, 0x00000002), VYLAN_SUCCESS);
    EXPECT_EQ(gateway_.bitrate(), 0x2u);
    uint32_t rate = 0;
    ASSERT_EQ(canGetBaudrate(sender, &rate), VYLAN_SUCCESS);
    EXPECT_EQ(rate, 0x2u);
    ASSERT_EQ(canIdAdd(listener, 0x100), VYLAN_SUCCESS);
    ASSERT_EQ(canIdAdd(sender, 0x123), VYLAN_SUCCESS);
    EXPECT_EQ(gateway_.identifiers(), (std::set<uint32_t>{0x100, 0x123}));

    // From the gateway.
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The fifth argument travels in the record's tag field, which dispatchGatewayFrame reads as a
    // count of lost frames for a received frame. Zero means none were lost.
    gateway_.sendFrame(0, 0x123, 8, data, 0, 0x1122334455667788ull);
    CMSG_T received{};
    int32_t count = 1;
    ASSERT_EQ(canReadT(sender, &received, &count, nullptr), VYLAN_SUCCESS);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(received.id, 0x123);
    EXPECT_EQ(received.len, 8);
    EXPECT_EQ(std::memcmp(received.data, data, 8), 0);
    EXPECT_EQ(received.timestamp, 0x1122334455667788ull);

    // To the gateway, confirmed by its echo, with a local copy on the
    // listener.
    CMSG frame{};
    frame.id = 0x100;
    frame.len = 3;
    frame.data[0] = 0xAA;
    count = 1;
    ASSERT_EQ(canWrite(sender, &frame, &count, nullptr), VYLAN_SUCCESS);
    EXPECT_EQ(count, 1);
    const auto frames = gateway_.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type, 0);
    EXPECT_EQ(frames[0].id, 0x100u);
    EXPECT_EQ(frames[0].len, 3);
    // The tag is session number times 1024 plus handle slot: session 1 and slot 0, the sender,
    // which was opened first.
    EXPECT_EQ(frames[0].tag, 1 * 1024 + 0);
    CMSG copy{};
    count = 1;
    // The copy is already queued here: confirmEcho delivers to the other handles before it wakes
    // the writer, and canWrite has returned.
    ASSERT_EQ(canRead(listener, &copy, &count, nullptr), VYLAN_SUCCESS);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(copy.id, 0x100);
    EXPECT_EQ(copy.data[0], 0xAA);

    // A 29-bit frame both ways.
    ASSERT_EQ(canIdAdd(listener, 0x20012345), VYLAN_SUCCESS);
    gateway_.sendFrame(15, 0x21ABCDEF, 2, data);
    count = 1;
    ASSERT_EQ(canRead(listener, &copy, &count, nullptr), VYLAN_SUCCESS);
    EXPECT_EQ(copy.id, 0x21ABCDEF);
    frame.id = 0x20000001;
    count = 1;
    ASSERT_EQ(canWrite(sender, &frame, &count, nullptr), VYLAN_SUCCESS);
    EXPECT_EQ(gateway_.frames().back().type, 15);
    EXPECT_EQ(gateway_.frames().back().id, 0x20000001u);
}

// The connection belongs to the net, not to a handle: the second open reuses it and the first
// close leaves it up.
TEST_F(Gateway, ClosingTheLastHandleClosesTheConnection)
{
    const VYLAN_HANDLE first = open();
    const VYLAN_HANDLE second = open();
    EXPECT_EQ(gateway_.connections(), 1);
    close(first);
    EXPECT_TRUE(gateway_.connected());
    close(second);
    // Polled, since the simulator notices the disconnection on its own time. connections() counts
    // accepted connections over the whole test, which is why reopening gives 2 and not 1.
    EXPECT_TRUE(eventually([&] { return !gateway_.connected(); }));
    open();
    EXPECT_EQ(gateway_.connections(), 2);
}

// The connection is set up again: a non-blocking receive no longer gives 21.
bool setUp(VYLAN_HANDLE handle)
{
    // A count of zero leaves queued frames where they are. The handle needs an enabled identifier,
    // or canTake ends with an error even on a working connection and a caller polling this never
    // finishes.
    CMSG frame{};
    int32_t count = 0;
    return canTake(handle, &frame, &count) == VYLAN_SUCCESS;
}

// Opens with short queues and checks the result. A successful open is closed again at once, so the
// returned handle is no longer usable.
VYLAN_HANDLE openOn(int32_t net, VYLAN_RESULT expected)
{
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    EXPECT_EQ(canOpen(net, 0, 10, 10, 0, 0, &handle), expected);
    if (expected == VYLAN_SUCCESS) {
        EXPECT_EQ(canClose(handle), VYLAN_SUCCESS);
    }
    return handle;
}

// Follows the count of stale echoes that canEthTransmit keeps after a timeout. Every frame goes
// out from session 1, slot 0, so echoes are told apart by their order alone.
TEST_F(Gateway, BlockingWritesConfirmedTimedOutAndRefused)
{
    const VYLAN_HANDLE handle = open(0, 300);
    CMSG frame{};
    frame.id = 0x321;
    frame.len = 1;
    int32_t count = 1;
    ASSERT_EQ(canWrite(handle, &frame, &count, nullptr), VYLAN_SUCCESS);
    EXPECT_EQ(count, 1);

    // A refused frame leaves nothing in flight, so it adds no stale echo and the steps below start
    // from a count of zero.
    gateway_.refuseFrames = true;
    count = 1;
    EXPECT_EQ(canWrite(handle, &frame, &count, nullptr), VYLAN_TX_ERROR);
    EXPECT_EQ(count, 0);
    gateway_.refuseFrames = false;

    gateway_.echoFrames = false;
    count = 1;
    EXPECT_EQ(canWrite(handle, &frame, &count, nullptr), VYLAN_TX_TIMEOUT);
    // The late echo of the forgotten frame must not confirm the next one.
    std::thread lateEcho([&] {
        std::this_thread::sleep_for(50ms);
        gateway_.sendFrame(5, 0x321, 1, frame.data, uint16_t(1 * 1024 + 0));
    });
    // The earlier timeout left one stale echo. The one sent after 50 ms uses it up, well inside
    // the 300 ms limit, so this write times out too and leaves one again.
    count = 1;
    EXPECT_EQ(canWrite(handle, &frame, &count, nullptr), VYLAN_TX_TIMEOUT);
    lateEcho.join();
    gateway_.echoFrames = true;
    // The simulator echoes again, but this frame's own echo is taken for the stale one. The count
    // drops to zero, then rises to one when the write times out.
    count = 1;
    EXPECT_EQ(canWrite(handle, &frame, &count, nullptr), VYLAN_TX_TIMEOUT)
        << "the second forgotten frame's echo is still on its way";
    count = 1;
    // Stands in for the outstanding echo and brings the stale count to zero. The pause lets the
    // receive side handle it before the next write, whose own echo then confirms it.
    gateway_.sendFrame(5, 0x321, 1, frame.data, uint16_t(1 * 1024 + 0));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(canWrite(handle, &frame, &count, nullptr), VYLAN_SUCCESS);

    // Identifiers outside the accepted ranges.
    frame.id = 0x800;
    count = 1;
    EXPECT_EQ(canWrite(handle, &frame, &count, nullptr), VYLAN_INVALID_PARAMETER);
}

TEST_F(Gateway, EventsWithSwappedDataBytes)
{
    const VYLAN_HANDLE handle = open();
    CMSG event{};
    event.id = 0x40000005;
    event.len = 8;
    for (int i = 0; i < 8; ++i)
        event.data[i] = uint8_t(i + 1);
    int32_t count = 1;
    ASSERT_EQ(canWrite(handle, &event, &count, nullptr), VYLAN_SUCCESS);  // confirmed at once
    // canWrite does not wait for an event to reach the gateway, so the simulator's list has to be
    // polled.
    ASSERT_TRUE(eventually([&] { return gateway_.frames().size() == 1; }));
    const auto sent = gateway_.frames()[0];
    EXPECT_EQ(sent.type, 13);
    // Outgoing event data is swapped in pairs, so 1, 2 becomes 2, 1. Data arriving with an event
    // is delivered unswapped, as the read below checks.
    const uint8_t swapped[8] = {2, 1, 4, 3, 6, 5, 8, 7};
    EXPECT_EQ(std::memcmp(sent.data, swapped, 8), 0);

    ASSERT_EQ(canIdAdd(handle, 0x40000085), VYLAN_SUCCESS);
    // Event number 5 in record type 10 stands for 0x40000085: the type carries bit 0x80 and the
    // number carries the lower seven bits.
    gateway_.sendFrame(10, 0x05, 4, event.data);
    CMSG received{};
    count = 1;
    ASSERT_EQ(canRead(handle, &received, &count, nullptr), VYLAN_SUCCESS);
    EXPECT_EQ(received.id, 0x40000085);
    // Compares eight bytes although the record's length is 4, because the data field is copied
    // whole whatever the length says.
    EXPECT_EQ(std::memcmp(received.data, event.data, 8), 0);
}

TEST_F(Gateway, ReconnectionReplaysBitRateAndIdentifiers)
{
    const VYLAN_HANDLE handle = open();
    ASSERT_EQ(canSetBaudrate(handle, 0x4), VYLAN_SUCCESS);
    ASSERT_EQ(canIdAdd(handle, 0x100), VYLAN_SUCCESS);
    ASSERT_EQ(canIdAdd(handle, 0x20000000), VYLAN_SUCCESS);
    // Refused because 0x20000000 already occupies the single filter list that serves every 29-bit
    // identifier.
    EXPECT_EQ(canIdAdd(handle, 0x20000001), VYLAN_ID_ALREADY_ENABLED);
    gateway_.restartWithoutBitrate();
    ASSERT_TRUE(eventually([&] { return gateway_.connections() == 2 && gateway_.bitrate() == 0x4; }));
    // 0x20000000 is the word that stands for the whole 29-bit range at the gateway, so the replay
    // sends it once.
    ASSERT_TRUE(eventually([&] { return gateway_.identifiers() == std::set<uint32_t>{0x100, 0x20000000}; }));
    // Usable again once set up.
    CMSG frame{};
    frame.id = 0x100;
    int32_t count = 1;
    // Earlier tries may fail while the connection is still being set up. count is both input and
    // output and comes back as 0 from a failed write, so each try sets it anew.
    ASSERT_TRUE(eventually([&] {
        count = 1;
        return canWrite(handle, &frame, &count, nullptr) == VYLAN_SUCCESS;
    }));
}

// The wire has 16 bits for the tag, of which six are left for the session: 100 * 1024 = 102400 is
// cut to 36864, or 0x9000, the same as session 36. A comparison with the uncut tag would miss the
// echo and the write would time out after 500 ms.
TEST_F(Gateway, SessionNumberAbove63)
{
    gateway_.sessionNumber = 100;
    const VYLAN_HANDLE handle = open(0, 500);
    CMSG frame{};
    frame.id = 0x10;
    int32_t count = 1;
    EXPECT_EQ(canWrite(handle, &frame, &count, nullptr), VYLAN_SUCCESS);
    EXPECT_EQ(gateway_.frames().at(0).tag, uint16_t(100 * 1024));
}

// Each case ends a blocked read with 995 and the plug-in reconnects.
TEST_F(Gateway, HostilePeerDropsTheConnection)
{
    struct Case {
        const char* name;
        std::function<void(GatewaySim&)> act;
    };
    // A bare 24-byte header that announces 0x0401 = 1025 payload bytes and sends none of them.
    std::vector<uint8_t> oversized = {'C', 'E', 'C', 'M', 0, 0, 0,    9,    0, 0, 0, 3,
                                      0,   0,   0,   0,   0, 0, 0x04, 0x01, 0, 0, 0, 0};
    const std::vector<Case> cases = {
        {"dropped", [](GatewaySim& g) { g.dropConnection(); }},
        {"garbage",
         [](GatewaySim& g) {
             g.sendBytes({'J', 'U', 'N', 'K', 1, 2, 3, 4});
         }},
        {"1025-byte header", [&](GatewaySim& g) { g.sendBytes(oversized); }},
    };
    // A receive time limit of 0 arms no timer, so the read can end only through the dropped
    // connection.
    const VYLAN_HANDLE handle = open(0, 1000, 0);
    ASSERT_EQ(canIdAdd(handle, 0x100), VYLAN_SUCCESS);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case has just broken the connection. A read started too early would return
        // an error at once instead of blocking, and the count taken next would be off.
        ASSERT_TRUE(eventually([&] { return setUp(handle); }));
        const int before = gateway_.connections();
        CMSG frame{};
        int32_t count = 1;
        VYLAN_RESULT result = VYLAN_SUCCESS;
        std::thread reader([&] { result = canRead(handle, &frame, &count, nullptr); });
        // Gives the reader time to block, so that the case strikes a waiting read.
        std::this_thread::sleep_for(100ms);
        c.act(gateway_);
        reader.join();
        EXPECT_EQ(result, VYLAN_OPERATION_ABORTED);
        EXPECT_EQ(count, 0);
        EXPECT_TRUE(eventually([&] { return gateway_.connections() == before + 1; }));
    }
    // Records the plug-in cannot place are dropped; the next frame arrives.
    ASSERT_TRUE(eventually([&] {
        CMSG f{};
        int32_t n = 1;
        return canTake(handle, &f, &n) == VYLAN_SUCCESS;
    }));
    const uint8_t data[8] = {9};
    // 0xFFFF in an 11-bit record fits no filter list and is dropped. Reading 0x100 as the very
    // next frame shows that nothing was delivered for it and that the connection survived.
    gateway_.sendFrame(0, 0xFFFF, 1, data);
    gateway_.sendFrame(0, 0x100, 1, data);
    CMSG frame{};
    int32_t count = 1;
    ASSERT_EQ(canRead(handle, &frame, &count, nullptr), VYLAN_SUCCESS);
    EXPECT_EQ(frame.id, 0x100);
}

TEST_F(Gateway, UnansweredKeepAliveDropsTheConnection)
{
    // Shortens both values before the first open of this test; SetUp had written 2500 and 30000.
    const auto key = instances();
    key.setDword("KeepAliveTime0", 200);
    key.setDword("CmdTimeout0", 200);
    const VYLAN_HANDLE handle = open(0, 1000, 0);
    ASSERT_EQ(canIdAdd(handle, 0x100), VYLAN_SUCCESS);
    gateway_.answerKeepAlive = false;
    CMSG frame{};
    int32_t count = 1;
    EXPECT_EQ(canRead(handle, &frame, &count, nullptr), VYLAN_OPERATION_ABORTED);
    gateway_.answerKeepAlive = true;
    EXPECT_TRUE(eventually([&] { return gateway_.connections() == 2; }));
}

// The read has no time limit, so closing the handle from this thread is what ends it. result is
// read after the join, once the reader has stopped writing it.
TEST_F(Gateway, CloseEndsABlockedReadWith38)
{
    const VYLAN_HANDLE handle = open(0, 1000, 0);
    ASSERT_EQ(canIdAdd(handle, 0x100), VYLAN_SUCCESS);
    VYLAN_RESULT result = VYLAN_SUCCESS;
    std::thread reader([&] {
        CMSG frame{};
        int32_t count = 1;
        result = canRead(handle, &frame, &count, nullptr);
    });
    std::this_thread::sleep_for(100ms);
    close(handle);
    reader.join();
    EXPECT_EQ(result, VYLAN_HANDLE_FORCED_CLOSE);
}

TEST_F(Gateway, RawCommandCopiesNoMoreThanTheCallerHolds)
{
    const VYLAN_HANDLE handle = open();
    // guard follows data directly in memory, so bytes copied past the four the caller offers would
    // land in it and show up as non-zero.
    struct {
        uint8_t data[4] = {1, 2, 3, 4};
        uint8_t guard[32] = {};
    } buffer;
    struct {
        uint32_t length;
        uint8_t* data;
    } request{4, buffer.data};
    ASSERT_EQ(canIoctl(handle, 0x800C, &request), VYLAN_SUCCESS);
    EXPECT_EQ(request.length, 4u);  // the reply is longer than the buffer
    EXPECT_TRUE(std::all_of(std::begin(buffer.guard), std::end(buffer.guard), [](uint8_t b) { return b == 0; }));
    gateway_.features = 0;
    const VYLAN_HANDLE second = open();
    close(second);
}

TEST_F(Gateway, FailedOpensEndInTheirResults)
{
    const auto key = instances();
    {
        SCOPED_TRACE("switched off");
        // Binding with port 0 makes the system pick a free port. Once the socket is closed nothing
        // listens there, which gives an address that behaves like a gateway without power.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
        ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
        ::close(listener);
        configure(ntohs(address.sin_port), 300);
        openOn(kNet, VYLAN_SOCK_CONN_TIMEOUT);
    }
    {
        SCOPED_TRACE("silent after accepting");
        configure(gateway_.port(), 300);
        // The connection itself succeeds here, so the 300 ms limit has to catch the missing answer
        // to the first command.
        gateway_.silent = true;
        openOn(kNet, VYLAN_SOCK_CONN_TIMEOUT);
        gateway_.silent = false;
    }
    {
        SCOPED_TRACE("empty and unresolvable host names");
        configure(gateway_.port(), 300, "");
        openOn(kNet, VYLAN_SOCK_HOST_NOT_FOUND);
        // The top-level name "invalid" is reserved and never resolves.
        configure(gateway_.port(), 300, "no-such-gateway.invalid");
        openOn(kNet, VYLAN_SOCK_HOST_NOT_FOUND);
    }
    for (const auto& [code, name] : {std::pair{VYLAN_SOCK_CONN_TIMEOUT, "VYLAN_SOCK_CONN_TIMEOUT"},
                                     std::pair{VYLAN_SOCK_CMD_TIMEOUT, "VYLAN_SOCK_CMD_TIMEOUT"},
                                     std::pair{VYLAN_SOCK_HOST_NOT_FOUND, "VYLAN_SOCK_HOST_NOT_FOUND"}}) {
        char text[64] = {};
        ASSERT_EQ(canFormatError(code, 1, text, sizeof text), VYLAN_SUCCESS);
        EXPECT_STREQ(text, name);
    }
}

TEST_F(Gateway, RegistryInstances)
{
    {
        SCOPED_TRACE("an instance without values serves net 51 with an empty peer name");
        openOn(51, VYLAN_SOCK_HOST_NOT_FOUND);
    }
    {
        SCOPED_TRACE("a port above 0xFFFF uses its low 16 bits");
        // Adding 0x10000 leaves the low 16 bits equal to the simulator's port, so the open reaches
        // it.
        instances().setDword("PeerPort0", 0x10000u + gateway_.port());
        openOn(kNet, VYLAN_SUCCESS);
    }
    {
        SCOPED_TRACE("a changed Net is refused until the plug-in is loaded again");
        // Net 61 is claimed in the bit map as well, so the refusal of net 60 comes from the
        // changed Net0 and not from an unclaimed net.
        instances().setDword("Net0", kNet + 1);
        openOn(kNet, VYLAN_NET_NOT_FOUND);
        instances().setDword("Net0", kNet);
        openOn(kNet, VYLAN_SUCCESS);
    }
}

}  // namespace
