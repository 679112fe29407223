// Bus statistics of a net counted over runs of frames of known content,
// and the bus-load event that carries the bit counter.

#include "test_requests.h"

#include <gtest/gtest.h>

using namespace phantbus;
using namespace phantbus::test;
using namespace std::chrono_literals;

namespace {

CMSG classicFrame(uint32_t id, uint8_t len)
{
    CMSG msg = frame(id);
    msg.len = len;
    return msg;
}

uint64_t bitCounterOf(const CMSG_T& event)
{
    uint64_t bits;
    std::memcpy(&bits, event.data, sizeof bits);
    return bits;
}

}  // namespace

// Bits per frame: 47 (11-bit) or 67 (29-bit) plus 8 per data byte for a
// classic frame; 52 (up to 16 bytes) or 56 plus 8 per byte, 20 more when
// 29-bit, for a CAN FD frame; plus the stuff bits of the n-th frame of its
// identifier length and length code.
TEST(BusStatistics, CountsEveryFrameWithItsStuffBits)
{
    TestNet net;
    ASSERT_EQ(net.setBitrateX(fdRecord(VYLAN_BITRATE_MODE_INDEX, 2, 17)), STATUS_SUCCESS);
    TestHandle classic(net, 0, 256);
    TestHandle fd(net, VYLAN_MODE_FD);

    const std::vector run{
        classicFrame(0x100, 0),  // 47 + 2 stuff                 =  49
        frame(0x101, {1, 2, 3, 4, 5, 6, 7, 8}),  // 47 + 64 + 3 (n 0 of code 8)  = 114
        frame(0x102, {1, 2, 3, 4, 5, 6, 7, 8}),  // 47 + 64 + 3 (n 1)            = 114
        frame(0x103, {1, 2, 3, 4, 5, 6, 7, 8}),  // 47 + 64 + 4 (n 2)            = 115
        frame(0x20000100, {1, 2, 3, 4, 5, 6, 7, 8}),  // 67 + 64 + 3 (29-bit, n 0)    = 134
        classicFrame(0x104, VYLAN_LEN_RTR | 8),  // 47 + 2: no data field        =  49
        classicFrame(0x20000101, VYLAN_LEN_RTR),  // 67 + 2                       =  69
        frame(0x105, {1, 2, 3}),  // 47 + 24 + 2                  =  73
        classicFrame(0x106, 12),  // 8 bytes: 47 + 64 + 3         = 114
    };  //                       sum    = 831
    ASSERT_EQ(classic.write(run).status, STATUS_SUCCESS);
    const std::vector fdRun{
        fdFrame(0x107, 15, 0x55),  // 64 bytes: 56 + 512 + 12 stuff          = 580
        fdFrame(0x20000102, 9, 0xAA),  // 12 bytes: 52 + 96 + 20 + 7             = 175
        fdFrame(0x108, 15, 0),  // 56 + 512 + 13 (n 1 of code 15)          = 581
    };  //                                  sum    = 1336
    ASSERT_EQ(fd.write(fdRun).status, STATUS_SUCCESS);
    // Frames 1 to 17 of code 0 (frame 0 came first): 2 stuff bits each,
    // but 1 for frame 16: 17 x 47 + 16 x 2 + 1 = 832.
    ASSERT_EQ(classic.write(std::vector(17, classicFrame(0x109, 0))).status, STATUS_SUCCESS);
    // Events are not sent on the bus and count nowhere.
    EXPECT_EQ(classic.write(std::vector{frame(0x40000080, {1})}).status, STATUS_INVALID_PARAMETER);

    const CAN_BUS_STATISTIC first = classic.statistics();
    EXPECT_EQ(first.bit_count, 831u + 1336u + 832u);
    EXPECT_EQ(first.tx_std_data, 6u + 2u + 17u);
    EXPECT_EQ(first.tx_std_rtr, 1u);
    EXPECT_EQ(first.tx_ext_data, 2u);
    EXPECT_EQ(first.tx_ext_rtr, 1u);
    EXPECT_EQ(first.tx_bytes, 43u + 140u);
    EXPECT_EQ(first.tx_fd_frames, 3u);
    for (const uint32_t unused :
         {first.rx_std_data, first.rx_std_rtr, first.rx_ext_data, first.rx_ext_rtr, first.ctrl_ovr, first.fifo_ovr,
          first.err_frames, first.rx_bytes, first.aborted_frames, first.rx_fd_frames})
        EXPECT_EQ(unused, 0u);

    // A second snapshot: the same counters at a later time.
    const CAN_BUS_STATISTIC second = fd.statistics();
    EXPECT_GE(second.timestamp, first.timestamp);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&second) + 8, reinterpret_cast<const char*>(&first) + 8,
                          sizeof first - 8),
              0);

    // Clearing starts everything again, the stuff-bit sequences too.
    EXPECT_EQ(classic.node(NODE_CLEAR_BUS_STATISTIC).status, STATUS_SUCCESS);
    CAN_BUS_STATISTIC cleared = classic.statistics();
    EXPECT_EQ(cleared.bit_count, 0u);
    EXPECT_EQ(cleared.tx_std_data, 0u);
    EXPECT_EQ(cleared.tx_bytes, 0u);
    ASSERT_EQ(classic.write(std::vector{classicFrame(0x100, 0)}).status, STATUS_SUCCESS);
    EXPECT_EQ(classic.statistics().bit_count, 49u);
}

// Ten frames of 8 bytes: 10 x 111 bits and 3, 3, 4, 3, 3, 4, 3, 3, 4, 3
// stuff bits, 1143 bits. Within one 100 ms interval at 500 kbit/s that is
// a bus load of 1143 / 50000 = 2.286 %.
TEST(BusStatistics, BusLoadEventCarriesTheBitCounter)
{
    TestNet net;
    ASSERT_EQ(net.setBitrate(2), STATUS_SUCCESS);
    TestHandle sender(net, 0);
    TestHandle watcher(net, 0);
    TestHandle second(net, 0);

    std::vector<uint8_t> interval(4);
    const uint32_t milliseconds = 100;
    std::memcpy(interval.data(), &milliseconds, sizeof milliseconds);
    ASSERT_EQ(watcher.node(NODE_SET_BUSLOAD_INTERVAL, interval).status, STATUS_SUCCESS);
    EXPECT_EQ(watcher.nodeRecord<uint32_t>(NODE_GET_BUSLOAD_INTERVAL), 100u);

    ASSERT_EQ(watcher.enable(uint32_t(VYLAN_EV_BUSLOAD)), STATUS_SUCCESS);
    const std::vector<CMSG_T> before = collect(watcher, 1, 5s);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(bitCounterOf(before[0]), 0u);
    ASSERT_EQ(sender.write(std::vector(10, frame(0x10, {1, 2, 3, 4, 5, 6, 7, 8}))).status, STATUS_SUCCESS);

    // Events that started before the frames still carry 0; the next carry them all.
    std::vector<CMSG_T> events = collect(watcher, 3, 5s);
    ASSERT_EQ(events.size(), 3u);
    while (!events.empty() && bitCounterOf(events.front()) == 0)
        events.erase(events.begin());
    ASSERT_FALSE(events.empty());
    for (const CMSG_T& event : events) {
        EXPECT_EQ(uint32_t(event.id), uint32_t(VYLAN_EV_BUSLOAD));
        EXPECT_EQ(event.len, 8);
        EXPECT_EQ(bitCounterOf(event), 1143u);
    }
    const uint64_t bits = bitCounterOf(events.front()) - bitCounterOf(before[0]);
    const double load = 100.0 * double(bits * 1000) / double(uint64_t(watcher.bitrateDetails().rate) * milliseconds);
    EXPECT_DOUBLE_EQ(load, 2.286);
    // Events come no faster than the interval.
    const uint64_t frequency = watcher.nodeRecord<uint64_t>(NODE_TIMESTAMP_FREQ);
    const auto all = collect(watcher, 2, 5s);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_GE(all[1].timestamp - all[0].timestamp, frequency * 99 / 1000);

    // The timer runs while any handle wants the event and the interval is
    // not 0; from here the test moves the clock itself.
    constexpr uint32_t kMarker = 0x7F0;
    ASSERT_EQ(second.enable(kMarker), STATUS_SUCCESS);
    ManualClock clock;
    const int64_t tick = int64_t(frequency) / 1000;
    ASSERT_EQ(second.enable(uint32_t(VYLAN_EV_BUSLOAD)), STATUS_SUCCESS);
    ASSERT_EQ(watcher.enable(0x80000000 | uint32_t(VYLAN_EV_BUSLOAD)), STATUS_SUCCESS);
    clock.moveTo(clock.now() + int64_t(milliseconds) * tick);
    EXPECT_FALSE(arrivedBeforeMarker(sender, second, kMarker).empty());

    std::memset(interval.data(), 0, interval.size());
    ASSERT_EQ(second.node(NODE_SET_BUSLOAD_INTERVAL, interval).status, STATUS_SUCCESS);
    arrivedBeforeMarker(sender, second, kMarker);  // what came before the stop
    clock.moveTo(clock.now() + 10 * int64_t(milliseconds) * tick);
    EXPECT_TRUE(arrivedBeforeMarker(sender, second, kMarker).empty());

    std::memcpy(interval.data(), &milliseconds, sizeof milliseconds);
    ASSERT_EQ(second.node(NODE_SET_BUSLOAD_INTERVAL, interval).status, STATUS_SUCCESS);
    clock.moveTo(clock.now() + int64_t(milliseconds) * tick);
    EXPECT_EQ(arrivedBeforeMarker(sender, second, kMarker).size(), 1u);
    ASSERT_EQ(second.enable(0x80000000 | uint32_t(VYLAN_EV_BUSLOAD)), STATUS_SUCCESS);
    clock.moveTo(clock.now() + 10 * int64_t(milliseconds) * tick);
    EXPECT_TRUE(arrivedBeforeMarker(sender, second, kMarker).empty());
}
