// The gateway plug-in through libvylan against the gateway simulator on
// 127.0.0.1.

#include "gateway_sim.h"

#include "registry/registry.h"
#include "vylan/vylan.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using gatewaysim::GatewaySim;

constexpr int32_t kNet = 60;

reg::Key instances()
{
    const auto key = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\CanInterfaces\\Ethernet");
    EXPECT_TRUE(key.ok());
    return key.value;
}

void claimNets()
{
    std::array<uint8_t, 32> logNets{};
    for (int net : {kNet, kNet + 1, 50, 52})
        logNets[size_t(net / 8)] |= uint8_t(1u << (net % 8));
    const auto plugin = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\VYLAN\\Plugins\\Vylaneth");
    ASSERT_TRUE(plugin.ok());
    plugin.value.setBinary("LogNets", logNets);
}

// Instance 0 on net 60, pointed at the simulator with short time limits.
void configure(uint16_t port, int timeoutMs = 500, const std::string& peer = "127.0.0.1")
{
    const auto key = instances();
    key.setDword("Net0", kNet);
    key.setString("PeerName0", peer);
    key.setDword("PeerPort0", port);
    key.setDword("ConnTimeout0", uint32_t(timeoutMs));
    key.setDword("CmdTimeout0", uint32_t(timeoutMs));
    key.setDword("KeepAliveTime0", 2500);
}

template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class Gateway : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        instances();
        claimNets();
    }

    void SetUp() override { configure(gateway_.port()); }

    void TearDown() override
    {
        for (VYLAN_HANDLE handle : opened_)
            canClose(handle);
    }

    VYLAN_HANDLE open(uint32_t mode = 0, int32_t txTimeout = 1000, int32_t rxTimeout = 1000, int32_t net = kNet)
    {
        VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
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

TEST_F(Gateway, SetUpExchangeByteForByte)
{
    const VYLAN_HANDLE handle = open();
    const auto commands = gateway_.commands();
    ASSERT_GE(commands.size(), 3u);
    // INFO, SESSION, SERVER_SEND_TIMEOUT; synchronous numbers carry bit 31.
    const std::vector<uint8_t> info = {'C', 'E', 'C', 'M', 0x80, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 0,
                                       0,   0,   0,   40,  0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
    ASSERT_EQ(commands[0].size(), 64u);
    EXPECT_TRUE(std::equal(info.begin(), info.end(), commands[0].begin()));
    EXPECT_TRUE(std::all_of(commands[0].begin() + 32, commands[0].end(), [](uint8_t b) { return b == 0; }));
    const std::vector<uint8_t> session = {'C', 'E', 'C', 'M', 0x80, 0, 0, 2, 0, 0, 0, 5, 0, 0,
                                          0,   0,   0,   0,   0,    4, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(commands[1], session);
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
    EXPECT_EQ(frames[0].tag, 1 * 1024 + 0);
    CMSG copy{};
    count = 1;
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

TEST_F(Gateway, ClosingTheLastHandleClosesTheConnection)
{
    const VYLAN_HANDLE first = open();
    const VYLAN_HANDLE second = open();
    EXPECT_EQ(gateway_.connections(), 1);
    close(first);
    EXPECT_TRUE(gateway_.connected());
    close(second);
    EXPECT_TRUE(eventually([&] { return !gateway_.connected(); }));
    open();
    EXPECT_EQ(gateway_.connections(), 2);
}

}  // namespace
