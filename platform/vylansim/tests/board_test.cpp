// The simulated board through libvylan: frames, units and the IRIG-B
// receiver between this process and a peer on the same nets.

#include "registry/registry.h"
#include "vylan/eiu.h"
#include "vylan/vylan.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the board across process borders: the fixture writes the registry settings once for the
// suite, and each test opens its own handles, which are closed after it. The FD, LIN and
// error-event tests enable their identifiers first, run the peer to its end and only then read, so
// what the peer sent has to wait in the handle's queue. The unit-limit test needs no peer, and the
// IRIG-B test uses one to configure the receiver and then asks for the answers itself.
constexpr int32_t kCanNet = 70;
constexpr int32_t kLinNet = 71;

// A failed assertion here ends only this helper; the caller goes on with the next board.
void addDriverHostBoard(const std::string& name, int32_t net)
{
    const auto key = reg::Key::create(reg::Root::Machine, "System\\CurrentControlSet\\Enum\\ROOT\\PHANTBUS\\" + name +
                                                              "\\Device Parameters");
    ASSERT_TRUE(key.ok());
    ASSERT_TRUE(key.value.setDword("BaseNet", uint32_t(net)).ok());
}

// Waits for the peer to exit. Exit code 1 means its action or close failed, 2 too few arguments
// and 3 that it could not open the net.
int runPeer(const std::vector<std::string>& args)
{
    return orvek::test::runProgram(orvek::test::binPath("vylansim_peer").string(), args).exitCode;
}

class SimulatedBoard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        addDriverHostBoard("0000", 42);
        addDriverHostBoard("0001", kCanNet);
        addDriverHostBoard("0002", kLinNet);
        const auto instances = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\CanInterfaces\\Simulated");
        ASSERT_TRUE(instances.ok());
        instances.value.setDword("Net0", kCanNet);
        instances.value.setDword("Net1", kLinNet);
        // Only the LIN net gets a Units value. The tests expect CAN FD, IRIG-B and error injection
        // on the CAN net, so they rely on what a net without the value is given.
        instances.value.setDword("Units1", 0x2);
        // One bit per net, 32 bytes for nets 0 to 255. Net 70 is bit 6 of byte 8 and net 71 bit 7,
        // so byte 8 ends up as 0xC0.
        std::array<uint8_t, 32> logNets{};
        logNets[kCanNet / 8] |= uint8_t(1u << (kCanNet % 8));
        logNets[kLinNet / 8] |= uint8_t(1u << (kLinNet % 8));
        const auto plugin = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\VYLAN\\Plugins\\Vylansim");
        ASSERT_TRUE(plugin.ok());
        plugin.value.setBinary("LogNets", logNets);
    }

    // The close results go unchecked, as one test has already closed a handle that is still in the
    // list.
    void TearDown() override
    {
        for (const VYLAN_HANDLE handle : opened_)
            canClose(handle);
    }

    // A refused open is recorded as a failure but does not stop the test, which goes on with
    // whatever the handle holds.
    VYLAN_HANDLE open(int32_t net, uint32_t mode, int32_t rxTimeout = 5000)
    {
        VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
        EXPECT_EQ(canOpen(net, mode, 100, 1000, 1000, rxTimeout, &handle), VYLAN_SUCCESS);
        opened_.push_back(handle);
        return handle;
    }

    std::vector<VYLAN_HANDLE> opened_;
};

TEST_F(SimulatedBoard, FdFramesAndBitRateEventsReachAnotherProcess)
{
    const VYLAN_HANDLE handle = open(kCanNet, VYLAN_MODE_FD);
    ASSERT_EQ(canIdAdd(handle, 0x123), VYLAN_SUCCESS);
    ASSERT_EQ(canIdAdd(handle, VYLAN_EV_BAUD_CHANGE), VYLAN_SUCCESS);
    ASSERT_EQ(runPeer({"fd", std::to_string(kCanNet), "3"}), 0);

    std::vector<CMSG_X> frames;
    int bitRateEvents = 0;
    // Bit-rate events and frames share the queue and may come in one batch, so they are sorted by
    // id until three frames are in. count goes in as the room and comes back as the number read.
    while (frames.size() < 3) {
        CMSG_X record[4]{};
        int32_t count = 4;
        ASSERT_EQ(canReadX(handle, record, &count, nullptr), VYLAN_SUCCESS);
        for (int32_t i = 0; i < count; ++i) {
            if (record[i].id == VYLAN_EV_BAUD_CHANGE)
                ++bitRateEvents;
            else
                frames.push_back(record[i]);
        }
    }
    // The number of events is not fixed, so one is enough.
    EXPECT_GE(bitRateEvents, 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frames[size_t(i)].id, 0x123);
        // Length code 15 stands for 64 bytes in CAN FD, which makes data[63] the last byte. The
        // peer fills byte b of frame i with i + b, so frame 2 ends in 65.
        EXPECT_EQ(frames[size_t(i)].len, VYLAN_LEN_FD | 15);
        EXPECT_EQ(frames[size_t(i)].data[63], uint8_t(i + 63));
        if (i > 0) {
            EXPECT_GE(frames[size_t(i)].timestamp, frames[size_t(i) - 1].timestamp);
        }
    }
    // Read after the frames arrived, so no frame may carry a later time even though another
    // process sent it.
    uint64_t now = 0;
    ASSERT_EQ(canIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP, &now), VYLAN_SUCCESS);
    EXPECT_LE(frames[2].timestamp, now) << "one clock for every process";

    BitrateDetails details{};
    ASSERT_EQ(canIoctl(handle, VYLAN_IOCTL_GET_BITRATE_DETAILS, &details), VYLAN_SUCCESS);
    // The peer set this data rate; seeing it here shows that the rate belongs to the net and not
    // to a handle.
    EXPECT_EQ(details.rate_d, 2000000u);
    CAN_IF_STATUS status{};
    ASSERT_EQ(canStatus(handle, &status), VYLAN_SUCCESS);
    EXPECT_NE(std::strstr(status.boardid, "CAN"), nullptr);
    EXPECT_EQ(status.features & (VYLAN_FEATURE_CAN_FD | VYLAN_FEATURE_IRIGB),
              VYLAN_FEATURE_CAN_FD | VYLAN_FEATURE_IRIGB);
}

TEST_F(SimulatedBoard, LinFramesFromATransmitToAReceiveHandle)
{
    const VYLAN_HANDLE receiver = open(kLinNet, VYLAN_MODE_LIN_RX);
    int32_t count = 1;
    ASSERT_EQ(canIdRegionAdd(receiver, 0x21 | 0x30000, &count), VYLAN_SUCCESS);
    // The peer takes the identifier in decimal: 33 is the 0x21 enabled above.
    ASSERT_EQ(runPeer({"lin", std::to_string(kLinNet), "33"}), 0);
    CMSG frame{};
    count = 1;
    ASSERT_EQ(canRead(receiver, &frame, &count, nullptr), VYLAN_SUCCESS);
    EXPECT_EQ(frame.id, 0x21);
    EXPECT_EQ(frame.len, 2 | VYLAN_LEN_INTERACTION);
    EXPECT_EQ(frame.data[0], 0xA5);
    uint32_t baud = 0;
    ASSERT_EQ(canGetBaudrate(receiver, &baud), VYLAN_SUCCESS);
    // The rate the peer set, not the fixed rate of the driver-host net underneath.
    EXPECT_EQ(baud, VYLAN_BAUD_NUMERIC | 19200);
    CAN_IF_INFO info{};
    ASSERT_EQ(canIoctl(receiver, VYLAN_IOCTL_GET_INFO, &info), VYLAN_SUCCESS);
    EXPECT_TRUE(info.features & VYLAN_INFO_FEATURE_LIN);
    uint32_t pullUp = 1;
    EXPECT_EQ(canIoctl(receiver, VYLAN_IOCTL_SET_LIN_PULLUP, &pullUp), VYLAN_SUCCESS);

    // What a LIN net refuses, leaving its rate as it was.
    VYLAN_HANDLE refused = VYLAN_NO_HANDLE;
    EXPECT_EQ(canOpen(kLinNet, 0, 1, 1, 0, 0, &refused), VYLAN_INVALID_PARAMETER);
    EXPECT_EQ(canOpen(kLinNet, VYLAN_MODE_LIN | VYLAN_MODE_FD, 1, 1, 0, 0, &refused), VYLAN_INVALID_PARAMETER);
    EXPECT_EQ(canOpen(kCanNet, VYLAN_MODE_LIN, 1, 1, 0, 0, &refused), VYLAN_INVALID_PARAMETER);
    // Two numeric rates that LIN refuses, and 2, a word without the numeric flag that the CAN
    // tests set successfully.
    for (const uint32_t word : {VYLAN_BAUD_NUMERIC | 999u, VYLAN_BAUD_NUMERIC | 20001u, 2u})
        EXPECT_EQ(canSetBaudrate(receiver, word), VYLAN_INVALID_PARAMETER) << std::hex << word;
    ASSERT_EQ(canGetBaudrate(receiver, &baud), VYLAN_SUCCESS);
    EXPECT_EQ(baud, VYLAN_BAUD_NUMERIC | 19200);
    // LIN identifiers have six bits, so 64 is the first one too high.
    EXPECT_EQ(canIdAdd(receiver, 64), VYLAN_INVALID_PARAMETER);
    count = 2;
    EXPECT_EQ(canIdRegionAdd(receiver, 0x30001, &count), VYLAN_INVALID_PARAMETER);
    CMSG tooHigh{};
    tooHigh.id = 64;
    count = 1;
    EXPECT_EQ(canSend(receiver, &tooHigh, &count), VYLAN_INVALID_PARAMETER);
    // A refused send reports that no frame went out.
    EXPECT_EQ(count, 0);
}

TEST_F(SimulatedBoard, UnitsFiredInAnotherProcessArriveAsErrorEvents)
{
    const VYLAN_HANDLE handle = open(kCanNet, 0);
    ASSERT_EQ(canSetBaudrate(handle, 2), VYLAN_SUCCESS);
    ASSERT_EQ(canIdAdd(handle, VYLAN_EV_CAN_ERROR_EXT), VYLAN_SUCCESS);
    ASSERT_EQ(runPeer({"unit", std::to_string(kCanNet), "manual"}), 0);
    // Both peers finish before the first read, so their four events are queued in the order they
    // were fired.
    ASSERT_EQ(runPeer({"unit", std::to_string(kCanNet), "timestamp", "3"}), 0);

    // Each peer sets the bit rate, which restarts the counters.
    for (const uint8_t txErrors : {8, 8, 16, 24}) {
        CMSG_T event{};
        int32_t count = 1;
        ASSERT_EQ(canReadT(handle, &event, &count, nullptr), VYLAN_SUCCESS);
        EXPECT_EQ(event.id, VYLAN_EV_CAN_ERROR_EXT);
        EXPECT_EQ(event.data[1], 0x0B) << "the unit's ECC";
        EXPECT_EQ(event.data[2], txErrors / 8);
        EXPECT_EQ(event.data[3], txErrors);
    }
    CAN_CTRL_STATE state{};
    ASSERT_EQ(canIoctl(handle, VYLAN_IOCTL_GET_CTRL_STATUS, &state), VYLAN_SUCCESS);
    // The counts of the last peer remain in the net's state after its process has ended.
    EXPECT_EQ(state.rcv_err_counter, 3);
    EXPECT_EQ(state.xmit_err_counter, 24);
}

TEST_F(SimulatedBoard, UnitsAreFewAndRefuseBadInput)
{
    // Each create writes its unit number into the same record, so after the loop config names the
    // unit of the last owner.
    std::vector<VYLAN_HANDLE> owners;
    EIU_CONFIG config{};
    for (int i = 0; i < 4; ++i) {
        owners.push_back(open(kCanNet, 0));
        ASSERT_EQ(canIoctl(owners.back(), TVX_CREATE, &config), VYLAN_SUCCESS);
    }
    const VYLAN_HANDLE late = open(kCanNet, 0);
    // The net's four units are taken. The refused create has to leave config alone, because its
    // unit number is used below.
    EXPECT_EQ(canIoctl(late, TVX_CREATE, &config), VYLAN_CONTR_BUSY);

    // Each case spoils one field of a fresh copy, so a refusal can be traced to that field.
    struct Case {
        const char* what;
        uint32_t code;
        void (*spoil)(EIU_CONFIG&);
    };
    const Case cases[] = {
        {"trigger mode 5", TVX_CONFIGURE, [](EIU_CONFIG& c) { c.mode_trigger = 5; }},
        {"161 pattern bits", TVX_CONFIGURE, [](EIU_CONFIG& c) { c.tx_bit_count = 161; }},
        {"another handle's unit", TVX_START, [](EIU_CONFIG& c) { c.unit = (c.unit + 1) % 4; }},
        {"no such unit", TVX_TRIGGER_NOW, [](EIU_CONFIG& c) { c.unit = 9; }},
    };
    const VYLAN_HANDLE owner = owners.back();
    for (const Case& item : cases) {
        EIU_CONFIG spoilt = config;
        item.spoil(spoilt);
        EXPECT_EQ(canIoctl(owner, item.code, &spoilt), VYLAN_INVALID_PARAMETER) << item.what;
    }
    EIU_STATUS status{};
    status.unit = config.unit;
    ASSERT_EQ(canIoctl(owner, TVX_STATUS, &status), VYLAN_SUCCESS);
    // Neither the refused configure nor the refused start may have touched the owner's unit.
    EXPECT_EQ(status.state, TVX_STATE_OFF) << "nothing changed";
    EXPECT_EQ(status.own_unit, config.unit);
    EXPECT_EQ(status.units_free, 0);
    // Units are numbered 0 to 3, so 4 is the first number past the end.
    status.unit = 4;
    EXPECT_EQ(canIoctl(owner, TVX_STATUS, &status), VYLAN_INVALID_PARAMETER);

    ASSERT_EQ(canClose(owner), VYLAN_SUCCESS);
    EXPECT_EQ(canIoctl(late, TVX_CREATE, &config), VYLAN_SUCCESS) << "a unit is free once its handle closed";
}

TEST_F(SimulatedBoard, IrigBRequestsAnsweredOnAListenOnlyNet)
{
    const VYLAN_HANDLE handle = open(kCanNet, 0, 0);
    // The requests below are written on a net that may not transmit, so they have to be answered
    // without a frame going onto the bus.
    ASSERT_EQ(canSetBaudrate(handle, VYLAN_BAUD_LISTEN_ONLY), VYLAN_SUCCESS);
    ASSERT_EQ(runPeer({"irig", std::to_string(kCanNet), "14", "124"}), 0);

    // A frame without data asks for a value, and the answer comes back under the same identifier
    // into the same record. The identifier is enabled just for the exchange, so that a later read
    // does not pick up an answer meant for an earlier request.
    auto request = [&](int32_t event, uint8_t length) {
        CMSG frame{};
        frame.id = VYLAN_EV_BASE + event;
        int32_t count = 1;
        EXPECT_EQ(canIdAdd(handle, frame.id), VYLAN_SUCCESS);
        EXPECT_EQ(canWrite(handle, &frame, &count, nullptr), VYLAN_SUCCESS);
        EXPECT_EQ(canRead(handle, &frame, &count, nullptr), VYLAN_SUCCESS);
        EXPECT_EQ(frame.id, VYLAN_EV_BASE + event);
        EXPECT_EQ(frame.len, length);
        canIdDelete(handle, frame.id);
        return frame;
    };
    const CMSG configuration = request(0xA9, 2);
    // The peer configured the receiver and has exited; its values are read back here, so they
    // belong to the net.
    EXPECT_EQ(configuration.data[0], 14);
    EXPECT_EQ(configuration.data[1], 124);

    CMSG time{};
    time.id = VYLAN_EV_BASE + 0xA1;
    // With 8 bytes of data the frame sets the time; the same identifier without data reads it.
    time.len = 8;
    const uint64_t set = uint64_t(1704067200) << 32;
    std::memcpy(time.data, &set, 8);
    int32_t count = 1;
    ASSERT_EQ(canWrite(handle, &time, &count, nullptr), VYLAN_SUCCESS);
    EXPECT_EQ(request(0xA8, 4).data[0], 1);
    uint64_t running = 0;
    std::memcpy(&running, request(0xA1, 8).data, 8);
    EXPECT_GE(running, set) << "the receiver's time runs on";
    // The time counts in the upper 32 bits, so the test allows it to advance by less than 5 there.
    EXPECT_LT(running, set + (uint64_t(5) << 32));
    // The text fills all 8 bytes and has no terminating zero, so the length is given; position 0
    // means it starts with the name.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request(0xAD, 8).data), 8).find("VYLANSIM"), 0u);
}

}  // namespace
