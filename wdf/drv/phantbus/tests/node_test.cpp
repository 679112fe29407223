// Node requests that the virtual board or the core answer, the
// information record, pended requests and the board's open files.

#include "test_requests.h"

#include "phantbus/boardrc.h"
#include "win/clock.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace phantbus;
using namespace phantbus::test;

namespace {

// Gives the four bytes of a value in the machine's own byte order, the form in which node requests
// take and return 32-bit numbers; the bytes of word(1000) are E8 03 00 00 on a little-endian
// machine.
std::vector<uint8_t> word(uint32_t value)
{
    std::vector<uint8_t> bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

struct OpenFiles {
    uint32_t count;
    bool systemStateHeld;
};

// Copies both fields under files.lock, so the count and the flag belong to the same moment; two
// separate reads could straddle an open or a close.
OpenFiles openFiles(TestNet& net)
{
    BoardFiles& files = net.descriptor().files;
    std::lock_guard guard(files.lock);
    return {files.openCount, files.systemStateHeld};
}

}  // namespace

TEST(NodeRequests, BoardAndCoreAnswers)
{
    TestNet net;
    TestHandle handle(net, 0);

    const auto first = handle.nodeRecord<uint64_t>(NODE_TIMESTAMP);
    // Equality is allowed because the counter need not have ticked between the two requests.
    EXPECT_GE(handle.nodeRecord<uint64_t>(NODE_TIMESTAMP), first);
    EXPECT_EQ(handle.nodeRecord<uint64_t>(NODE_TIMESTAMP_FREQ), uint64_t(win::QueryPerformanceFrequency()));
    const Outcome status = handle.node(NODE_CTRL_STATUS, {}, 4);
    EXPECT_EQ(status.status, STATUS_SUCCESS);
    EXPECT_EQ(status.data, (std::vector<uint8_t>{0, 0, 0, 6}));

    const struct {
        uint32_t subCode;
        std::vector<uint8_t> input;
        size_t outputLength;
        NTSTATUS status;
        std::vector<uint8_t> answer;
    } cases[] = {
        {NODE_STATUS_SELECTOR, {}, 40, STATUS_NOT_IMPLEMENTED, {}},
        {25, word(1), 0, STATUS_NOT_SUPPORTED, {}},
        {26, {}, 4, STATUS_SUCCESS, word(0)},
        {32, {}, 4, STATUS_SUCCESS, word(42)},
        {33, word(7), 0, STATUS_SUCCESS, {}},
        {15, word(0), 8, STATUS_NOT_IMPLEMENTED, {}},
        {20, word(0), 128, STATUS_NOT_IMPLEMENTED, {}},
        {36, {}, 40, STATUS_NOT_IMPLEMENTED, {}},
        {40, word(1), 0, STATUS_NOT_IMPLEMENTED, {}},
        {41, {}, 4, STATUS_NOT_IMPLEMENTED, {}},
        {99, {}, 4, STATUS_NOT_IMPLEMENTED, {}},
        {NODE_GET_BUSLOAD_INTERVAL, {}, 4, STATUS_SUCCESS, word(1000)},
        {NODE_GET_BAUDRATE, {}, 4, STATUS_SUCCESS, word(VYLAN_NO_BAUDRATE)},
        {NODE_TX_COUNT, {}, 4, STATUS_SUCCESS, word(0)},
        // Records that do not fit leave the buffer alone.
        {NODE_BITRATE_DETAILS, {}, 39, STATUS_BUFFER_TOO_SMALL, {}},
        {NODE_BUS_STATISTIC, {}, 79, STATUS_BUFFER_TOO_SMALL, {}},
        {NODE_SET_BAUDRATE, {2, 0}, 0, STATUS_BUFFER_TOO_SMALL, {}},
    };
    // The rows run in order on one handle, and the trace names the sub-code that failed.
    // TestHandle::node empties the data of a request that did not succeed, so failing rows expect
    // an empty answer. The 42 in the table is the net number that TestNet puts in its descriptor.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sub-code " << c.subCode);
        const Outcome outcome = handle.node(c.subCode, c.input, c.outputLength);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.data, c.answer);
    }

    // Frames of the transmit batch not yet completed.
    TestHandle timed(net, VYLAN_MODE_TIMESTAMPED_TX);
    // Must come after the table, whose NODE_GET_BAUDRATE row expects a net that has no bit rate
    // yet.
    ASSERT_EQ(timed.setBitrate(2), STATUS_SUCCESS);
    // 3600 x 10,000,000 ticks is one hour at 10 MHz, so neither frame falls due while the test
    // runs and both still count as not completed.
    const uint64_t later = uint64_t(win::QueryPerformanceCounter()) + 3600ull * 10'000'000;
    ASSERT_EQ(timed.send(std::vector{timedFrame(1, later), timedFrame(2, later)}).status, STATUS_SUCCESS);
    EXPECT_EQ(timed.nodeRecord<uint32_t>(NODE_TX_COUNT), 2u);
}

TEST(NodeRequests, InformationRecordKeepsWhatTheCallerWrote)
{
    TestNet net;
    TestHandle handle(net, 0);
    // Only there to be counted: with it, open_handles must read 2.
    TestHandle other(net, 0);
    // The 0x5A filler tells three kinds of field apart afterwards: those the core leaves alone
    // still read 0x5A, those it clears read 0, and the others hold its answer.
    const Outcome outcome = handle.node(NODE_INFO, std::vector<uint8_t>(256, 0x5A), 256);
    ASSERT_EQ(outcome.status, STATUS_SUCCESS);
    ASSERT_EQ(outcome.information, 256u);
    CAN_IF_INFO info;
    std::memcpy(&info, outcome.data.data(), sizeof info);

    EXPECT_EQ(info.dll, 0x5A5A);
    EXPECT_TRUE(std::all_of(std::begin(info.dll_build), std::end(info.dll_build), [](char c) { return c == 0x5A; }));
    EXPECT_EQ(info.features, BOARD_FEATURES | NET_FEATURES_ADDED);
    EXPECT_EQ(info.timestamp_freq, uint64_t(win::QueryPerformanceFrequency()));
    EXPECT_EQ(info.ctrl_clock, 80000000u);
    EXPECT_EQ(info.ctrl_type, 6);
    EXPECT_EQ(info.transceiver, 2);  // byte 31
    EXPECT_EQ(info.open_handles, 2);
    // Reads up to the first zero byte, so the core must have ended its text itself; the filler
    // around it holds no zero.
    const std::string build(info.drv_build);
    EXPECT_NE(build.find("-bit"), std::string::npos) << build;
    EXPECT_LE(build.size(), 62u);
    // What the core does not fill stays 0, for the dispatch to fill.
    EXPECT_EQ(info.hardware, 0);
    EXPECT_EQ(info.boardword, 0u);
    EXPECT_EQ(info.nets, 0);
    EXPECT_EQ(info.first_net, 0);
    EXPECT_EQ(info.boardid[0], 0);
    EXPECT_EQ(info.timestamp_freq_now, 0u);
}

// A board that answers a request later: the handle's close waits for it.
TEST(NodeRequests, CloseWaitsForAPendedRequest)
{
    TestNet net;
    TestHandle handle(net, 0);
    NodeRequestWait waiting;
    {
        std::lock_guard guard(net.descriptor().mutex);
        ++handle.file().handle->pendedRequests;  // as the board does when it pends
        // One request is still pended, so the close is only started: the core answers busy and the
        // handle stays until that request is done.
        EXPECT_EQ(nuc_ocb_close(&handle.file()), STATUS_DEVICE_BUSY);
        size_t written = 0;
        // The handle still exists but is closing, so a new node request is turned away; it needs
        // no buffers for that.
        EXPECT_EQ(nuc_ioctl(&handle.file(), nullptr, NODE_GET_BAUDRATE, nullptr, 0, nullptr, 0, written),
                  STATUS_CANCELLED);
        // Hands the result to the waiter and settles the one pended request, which lets the
        // started close finish.
        nuc_ioctl_done(*handle.file().handle, VYLAN_TX_ERROR, &waiting);
    }
    // The waits come after the guarded block, so the net mutex is free for whatever still has to
    // end the handle.
    EXPECT_TRUE(waiting.done.waitFor(std::chrono::seconds(5)));
    EXPECT_EQ(waiting.result, VYLAN_TX_ERROR);
    EXPECT_TRUE(handle.file().closeEvent.waitFor(std::chrono::seconds(5)));
    // With the handle gone and a successful attach status, the destructor of TestHandle finds
    // nothing left to close.
    EXPECT_EQ(handle.file().handle, nullptr);
}

// With SmartSuspend the board holds the system awake exactly while one of
// its files is open, attached or not.
TEST(NodeRequests, SystemStateHeldWhileFilesAreOpen)
{
    TestNet net;
    // Set before the first file opens, since the opening is what takes the system state.
    net.descriptor().files.smartSuspend = true;
    {
        TestHandle first(net, 0);
        EXPECT_TRUE(openFiles(net).systemStateHeld);
        {
            // This file counts although its attach is refused: the constructor reports the open
            // before it attaches, and the destructor reports the close. The count therefore goes
            // from 1 to 2 and back to 1.
            TestHandle refused(net, VYLAN_MODE_LIN);
            EXPECT_EQ(openFiles(net).count, 2u);
        }
        EXPECT_EQ(openFiles(net).count, 1u);
        EXPECT_TRUE(openFiles(net).systemStateHeld);
    }
    EXPECT_EQ(openFiles(net).count, 0u);
    EXPECT_FALSE(openFiles(net).systemStateHeld);
}
