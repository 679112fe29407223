// chrona against the IRIG-B receiver of a simulated-board net, through
// libvylan and the driver host, watched from a handle of its own.
#include "chrona/chrona.h"

#include "registry/registry.h"
#include "vylan/vylan.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int32_t kIrigNet = 70;
constexpr int32_t kPlainNet = 42;
// Has to stay equal to chrona::kConfigurationEvent in receiver_link.h, which is not included here.
constexpr int32_t kConfigurationEvent = VYLAN_EV_BASE + 0xA9;
constexpr uint64_t kNewYear2024 = uint64_t(1704067200) << 32;

// An ASSERT in this helper ends only the helper; the suite setup carries on after a failure.
void addDriverHostBoard(const std::string& name, int32_t net)
{
    const auto key = reg::Key::create(reg::Root::Machine, "System\\CurrentControlSet\\Enum\\ROOT\\PHANTBUS\\" + name +
                                                              "\\Device Parameters");
    ASSERT_TRUE(key.ok());
    ASSERT_TRUE(key.value.setDword("BaseNet", uint32_t(net)).ok());
}

// Each test gets two handles on the same net: the chrona handle under test, and a plain vylan
// handle that sets up the receiver and checks it without going through chrona.
class Receiver : public ::testing::Test {
protected:
    // The registry entries are written once, before the first test opens a net.
    static void SetUpTestSuite()
    {
        addDriverHostBoard("0000", kPlainNet);
        addDriverHostBoard("0001", kIrigNet);
        const auto instances = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\CanInterfaces\\Simulated");
        ASSERT_TRUE(instances.ok());
        instances.value.setDword("Net0", kIrigNet);
        instances.value.setDword("Units0", 0x8);
        std::array<uint8_t, 32> logNets{};
        // LogNets is a bitmap with one bit for each net: net 70 is bit 6 of byte 8, so that byte
        // becomes 0x40.
        logNets[kIrigNet / 8] |= uint8_t(1u << (kIrigNet % 8));
        const auto plugin = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\VYLAN\\Plugins\\Vylansim");
        ASSERT_TRUE(plugin.ok());
        plugin.value.setBinary("LogNets", logNets);
    }

    void SetUp() override
    {
        ASSERT_EQ(canOpen(kIrigNet, 0, 100, 100, 1000, 5000, &watcher), VYLAN_SUCCESS);
        // Every test starts without a bit rate, so the calls made through chrona have to supply
        // one for themselves.
        ASSERT_EQ(canSetBaudrate(watcher, VYLAN_NO_BAUDRATE), VYLAN_SUCCESS);
        ASSERT_EQ(chronaOpen(kIrigNet, &handle), 0u);
    }

    void TearDown() override
    {
        EXPECT_EQ(chronaClose(handle), 0u);
        canClose(watcher);
    }

    uint32_t bitRate() const
    {
        uint32_t baud = 0;
        EXPECT_EQ(canGetBaudrate(watcher, &baud), VYLAN_SUCCESS);
        return baud;
    }

    // The receiver's configuration and year bytes, asked on the watcher.
    std::array<uint8_t, 2> configuration() const
    {
        // The reply is taken as the next frame in the watcher's queue, so a test that enables
        // another ID on the watcher must not rely on this helper while such frames may be waiting.
        EXPECT_EQ(canIdAdd(watcher, kConfigurationEvent), VYLAN_SUCCESS);
        CMSG frame{};
        frame.id = kConfigurationEvent;
        int32_t count = 1;
        EXPECT_EQ(canWrite(watcher, &frame, &count, nullptr), VYLAN_SUCCESS);
        // canWrite and canRead use count both ways, as the number of frames asked for and the
        // number handled, so it is set again before the read.
        count = 1;
        EXPECT_EQ(canRead(watcher, &frame, &count, nullptr), VYLAN_SUCCESS);
        canIdDelete(watcher, kConfigurationEvent);
        return {frame.data[0], frame.data[1]};
    }

    // Writes the two bytes straight to the receiver. That allows states chrona's own mode word
    // cannot produce, such as 0x0F with bits 0 and 1 both set.
    void configure(uint8_t configurationByte, uint8_t year) const
    {
        CMSG frame{};
        frame.id = kConfigurationEvent;
        frame.len = 2;
        frame.data[0] = configurationByte;
        frame.data[1] = year;
        int32_t count = 1;
        ASSERT_EQ(canWrite(watcher, &frame, &count, nullptr), VYLAN_SUCCESS);
    }

    VYLAN_HANDLE watcher = VYLAN_NO_HANDLE;
    ChronaHandle* handle = nullptr;
};

TEST_F(Receiver, OpenRefusesANetWithoutTheReceiverAndNullArguments)
{
    ChronaHandle* plain = nullptr;
    EXPECT_EQ(chronaOpen(kPlainNet, &plain), 50u);  // the virtual board has no IRIG-B
    EXPECT_EQ(plain, nullptr);
    // A null handle gives 6, while a null output pointer gives 87; the next test checks the latter
    // on the other calls with an open handle.
    EXPECT_EQ(chronaOpen(kPlainNet, nullptr), 87u);
    EXPECT_EQ(chronaClose(nullptr), 6u);
    ChronaInfo info{};
    uint32_t word = 0;
    uint64_t stamp = 0;
    uint8_t buffer[24]{};
    EXPECT_EQ(chronaInfo(nullptr, &info), 6u);
    EXPECT_EQ(chronaConfigTimeSet(nullptr, 0x10, 0), 6u);
    EXPECT_EQ(chronaConfigGet(nullptr, &word), 6u);
    EXPECT_EQ(chronaTimeGet(nullptr, &stamp, &word), 6u);
    EXPECT_EQ(chronaDebug(nullptr, 0, buffer), 6u);
}

TEST_F(Receiver, EveryExportAgainstTheReceiver)
{
    ChronaInfo info;
    // The 0xEE fill makes bytes that the call leaves alone recognisable afterwards.
    std::memset(&info, 0xEE, sizeof info);
    ASSERT_EQ(chronaInfo(handle, &info), 0u);
    EXPECT_EQ(info.version, 0x1001);
    EXPECT_EQ(info.reserved[0], 0xEE);  // not written
    EXPECT_EQ(std::string(info.texts[0], 8), "VYLANSIM");
    // The explicit length of 8 keeps the trailing zero bytes in the comparison; without it the
    // literal would end at the first one.
    EXPECT_EQ(std::string(info.texts[1], 8), std::string("IRIG-B\0\0", 8));
    EXPECT_EQ(std::string(info.texts[2], 8), std::string("RX 1.0\0\0", 8));

    // The settle wait ends at its own cap: the whole seconds of a 10 MHz
    // time stamp change only every 429 s, which the test's time limit would end.
    ASSERT_EQ(chronaConfigTimeSet(handle, 0x10 | 0x200, kNewYear2024), 0u);
    // 0x10 gives 0x02 and 0x200 gives 0x0C, together 0x0E; 2024 is 124 years after 1900.
    EXPECT_EQ(configuration(), (std::array<uint8_t, 2>{0x0E, 124}));

    uint32_t mode = 0;
    ASSERT_EQ(chronaConfigGet(handle, &mode), 0u);
    EXPECT_EQ(mode, 0x210u);

    uint64_t stamp = 0;
    // The upper 24 bits are set beforehand, so a result of exactly 1 proves that the call clears
    // them instead of merging into the old value.
    uint32_t status = 0xFFFFFF00;
    uint64_t before = 0;
    // Read ahead of chronaTimeGet, so the stamp returned by that call cannot be the smaller of the
    // two.
    ASSERT_EQ(canIoctl(watcher, VYLAN_IOCTL_GET_TIMESTAMP, &before), VYLAN_SUCCESS);
    ASSERT_EQ(chronaTimeGet(handle, &stamp, &status), 0u);
    EXPECT_EQ(status, 1u);  // time set; only the low 8 bits are kept
    EXPECT_GE(stamp, before);

    uint8_t buffer[24];
    std::memset(buffer, 0xEE, sizeof buffer);
    ASSERT_EQ(chronaDebug(handle, 2, buffer), 0u);
    uint64_t running = 0;
    std::memcpy(&running, buffer, 8);
    EXPECT_GE(running >> 32, kNewYear2024 >> 32);  // the receiver's running time
    // The receiver was set to the new year a moment ago, and a minute is allowed for the steps in
    // between.
    EXPECT_LT(running >> 32, (kNewYear2024 >> 32) + 60);
    // Two records of 8 bytes end at offset 16, so the first byte after them still holds the fill.
    EXPECT_EQ(buffer[16], 0xEE);  // set 2 fills two records
    ASSERT_EQ(chronaDebug(handle, 1, buffer), 0u);
    EXPECT_EQ(std::memcmp(buffer, "VYLANSIM", 8), 0);
    ASSERT_EQ(chronaDebug(handle, 0, buffer), 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(chronaDebug(handle, 3, buffer), 87u);
    EXPECT_EQ(chronaDebug(handle, 0, nullptr), 87u);
    EXPECT_EQ(chronaConfigGet(handle, nullptr), 87u);
    EXPECT_EQ(chronaTimeGet(handle, nullptr, &status), 87u);
    EXPECT_EQ(chronaInfo(handle, nullptr), 87u);
}

TEST_F(Receiver, ModeWordReadBackForEachConfigurationByte)
{
    // 0x0A splits into 0x02, giving 0x10, and 0x08, giving 0x100, together 0x110.
    const std::pair<uint8_t, uint32_t> cases[] = {{0x0F, 0x220}, {0x00, 0x01}, {0x0A, 0x110}, {0x0E, 0x210}};
    for (const auto& [configurationByte, mode] : cases) {
        configure(configurationByte, 0);
        uint32_t read = 0;
        ASSERT_EQ(chronaConfigGet(handle, &read), 0u);
        EXPECT_EQ(read, mode) << std::hex << int(configurationByte);
    }
}

TEST_F(Receiver, BadModesSendNothing)
{
    // Gives the receiver a known state that none of the refused calls would write, so a frame that
    // slipped through would change the bytes read back below.
    configure(0x0A, 77);
    EXPECT_EQ(chronaConfigTimeSet(handle, 0x11, kNewYear2024), 87u);
    EXPECT_EQ(chronaConfigTimeSet(handle, 0x00, kNewYear2024), 87u);
    // The mode itself is valid here. The refusal comes from the time: 0xF0000000 is negative as
    // signed 32-bit seconds, so there is no year byte to send.
    EXPECT_EQ(chronaConfigTimeSet(handle, 0x01 | 0x200, uint64_t(0xF0000000) << 32), 87u);  // negative seconds
    EXPECT_EQ(configuration(), (std::array<uint8_t, 2>{0x0A, 77}));
    EXPECT_EQ(bitRate(), VYLAN_NO_BAUDRATE);
}

TEST_F(Receiver, BitRateGuardLeavesTheNetAsItWas)
{
    // Enables the event on the watcher, so that each change of the bit rate reaches it as a frame.
    ASSERT_EQ(canIdAdd(watcher, VYLAN_EV_BAUD_CHANGE), VYLAN_SUCCESS);
    uint32_t mode = 0;
    ASSERT_EQ(chronaConfigGet(handle, &mode), 0u);
    EXPECT_EQ(bitRate(), VYLAN_NO_BAUDRATE);
    // The watcher saw the listen-only rate set for the call and taken back.
    std::vector<uint32_t> words;
    // A missing change does not hang the loop: a canRead that returns an error ends the test
    // through the ASSERT.
    while (words.size() < 2) {
        CMSG event{};
        int32_t count = 1;
        ASSERT_EQ(canRead(watcher, &event, &count, nullptr), VYLAN_SUCCESS);
        uint32_t word = 0;
        // The first four bytes of the event hold the new bit rate word.
        std::memcpy(&word, event.data, 4);
        words.push_back(word);
    }
    EXPECT_EQ(words, (std::vector<uint32_t>{VYLAN_BAUD_LISTEN_ONLY, VYLAN_NO_BAUDRATE}));

    uint8_t buffer[24];
    EXPECT_EQ(chronaDebug(handle, 7, buffer), 87u);  // refused after the guard, which is undone
    EXPECT_EQ(bitRate(), VYLAN_NO_BAUDRATE);

    // With a rate already set the guard must stay out of the way, so index 2 has to survive both
    // calls.
    ASSERT_EQ(canSetBaudrate(watcher, 2), VYLAN_SUCCESS);
    ChronaInfo info{};
    ASSERT_EQ(chronaInfo(handle, &info), 0u);
    uint64_t stamp = 0;
    uint32_t status = 0;
    ASSERT_EQ(chronaTimeGet(handle, &stamp, &status), 0u);
    EXPECT_EQ(bitRate(), 2u);
}

TEST_F(Receiver, TwoThreadsOnOneHandleEachGetTheirOwnReplies)
{
    // 0x0F reads back as 0x220, a value that a reply meant for the other thread is unlikely to
    // match.
    configure(0x0F, 0);
    // Each counter is changed by one thread only and read after the join, so plain integers are
    // enough.
    int wrongInfo = 0;
    int wrongMode = 0;
    // The two threads ask for different things on one handle. If their requests were not
    // serialised, one could read the other's reply and see the wrong text or mode.
    std::thread asker([&] {
        for (int i = 0; i < 100; ++i) {
            ChronaInfo info{};
            if (chronaInfo(handle, &info) != 0 || std::memcmp(info.texts[0], "VYLANSIM", 8) != 0)
                ++wrongInfo;
        }
    });
    for (int i = 0; i < 100; ++i) {
        uint32_t mode = 0;
        if (chronaConfigGet(handle, &mode) != 0 || mode != 0x220)
            ++wrongMode;
    }
    asker.join();
    EXPECT_EQ(wrongInfo, 0);
    EXPECT_EQ(wrongMode, 0);
}

}  // namespace
