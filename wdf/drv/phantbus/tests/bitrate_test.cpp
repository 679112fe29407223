// Bit-rate words and records set through a handle's node requests, the
// details they give, and the change events that announce them.

#include "test_requests.h"

#include "phantbus/filter_requests.h"
#include "phantbus/nucleus.h"

#include <gtest/gtest.h>

#include <thread>

using namespace phantbus;
using namespace phantbus::test;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kNumeric = VYLAN_BAUD_NUMERIC;

struct Expected {
    uint32_t rate;
    uint8_t before;  // time quanta before the sample point, sync quantum included
    uint8_t after;
    uint32_t deviation;  // hundredths of a per cent
};

void expectDetails(const BitrateDetails& details, uint32_t word, const Expected& expected)
{
    EXPECT_EQ(details.baud, word);
    EXPECT_EQ(details.valid, 0);
    EXPECT_EQ(details.rate, expected.rate);
    EXPECT_EQ(details.tq_pre_sp, expected.before);
    EXPECT_EQ(details.tq_post_sp, expected.after);
    EXPECT_EQ(details.error, expected.deviation);
    EXPECT_EQ(details.clock, 80000000u);
    EXPECT_EQ(details.ctrl_type, 6);
    EXPECT_EQ(details.change_pending, -1);
}

struct ChangeEvent {
    uint32_t word;
    uint32_t rate;
    uint64_t timestamp;
};

std::vector<ChangeEvent> changeEventsOf(const std::vector<CMSG_T>& frames)
{
    std::vector<ChangeEvent> events;
    for (const CMSG_T& event : frames) {
        EXPECT_EQ(uint32_t(event.id), uint32_t(VYLAN_EV_BAUD_CHANGE));
        EXPECT_EQ(event.len, 8);
        ChangeEvent change{};
        std::memcpy(&change.word, event.data, 4);
        std::memcpy(&change.rate, event.data + 4, 4);
        change.timestamp = event.timestamp;
        events.push_back(change);
    }
    return events;
}

// Every change event that reached watcher until now: whatever the net
// queued before a marker frame that sender sends now arrives before it.
constexpr uint32_t kMarker = 0x7FF;
std::vector<ChangeEvent> changeEvents(TestHandle& sender, TestHandle& watcher)
{
    return changeEventsOf(arrivedBeforeMarker(sender, watcher, kMarker));
}

class BitrateTest : public testing::Test {
protected:
    TestNet net;
    TestHandle handle{net, 0};
};

}  // namespace

// Each word against the details it gives. A word that is refused leaves
// the bit rate set before it in force.
TEST_F(BitrateTest, WordsGiveTheirDetails)
{
    const struct {
        const char* name;
        uint32_t word;
        NTSTATUS status;
        Expected details;
    } cases[] = {
        // 80 MHz / 500 kbit/s = 160 clocks a bit. 16 quanta of prescaler 10
        // put the sample point nearer 88 % (87 %) than 20 quanta of 8 do
        // (85 %), but the later candidate, 8, comes equally exact, within
        // 10 % and with a smaller prescaler, and wins.
        {"index 2", 2, STATUS_SUCCESS, {500000, 17, 3, 0}},
        {"index 0", 0, STATUS_SUCCESS, {1000000, 17, 3, 0}},
        {"index 15", 15, STATUS_SUCCESS, {1600000, 8, 2, 0}},
        {"numeric 500000", kNumeric | 500000, STATUS_SUCCESS, {500000, 17, 3, 0}},
        // No exact prescaler: 19 quanta of 14 give 300751 bit/s (0.25 %).
        // Jump widths above 1 give the same rate with the sample point at
        // 84 % instead of 89 % and do not replace it.
        {"numeric 300000", kNumeric | 300000, STATUS_SUCCESS, {300751, 17, 2, 25}},
        // Register value: prescaler 7 + 1, segments 15 + 1 and 2 + 1.
        {"register", 0x8020F807, STATUS_SUCCESS, {500000, 17, 3, 0}},
        // Without bit 11 the prescaler counts double: (3 + 1) x 2.
        {"register doubled", 0x8020F003, STATUS_SUCCESS, {500000, 17, 3, 0}},
        {"listen-only index 2", VYLAN_BAUD_LISTEN_ONLY | 2, STATUS_SUCCESS, {500000, 17, 3, 0}},
        {"index 4 with bit 28", 0x10000004, STATUS_SUCCESS, {250000, 17, 3, 0}},
        // Refused: no prescaler up to 512 reaches 7 bit/s.
        {"numeric 7", kNumeric | 7, STATUS_INVALID_PARAMETER, {}},
        {"numeric above the largest rate", 0x3FFFFFFF, STATUS_INVALID_PARAMETER, {}},
        {"register and numeric", 0xA0000002, STATUS_INVALID_PARAMETER, {}},
        {"index 17", 17, STATUS_INVALID_PARAMETER, {}},
        {"automatic detection", VYLAN_BAUD_AUTO, STATUS_NOT_SUPPORTED, {}},
        {"automatic listen-only", VYLAN_BAUD_LISTEN_ONLY | VYLAN_BAUD_AUTO, STATUS_NOT_SUPPORTED, {}},
    };
    ASSERT_EQ(handle.setBitrate(6), STATUS_SUCCESS);  // 125 kbit/s, the rate to keep
    const BitrateDetails kept = handle.bitrateDetails();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(handle.setBitrate(6), STATUS_SUCCESS);
        EXPECT_EQ(handle.setBitrate(c.word), c.status);
        const BitrateDetails details = handle.bitrateDetails();
        const uint32_t word = handle.nodeRecord<uint32_t>(NODE_GET_BAUDRATE);
        if (c.status == STATUS_SUCCESS) {
            EXPECT_EQ(word, c.word);
            expectDetails(details, c.word, c.details);
        } else {
            EXPECT_EQ(word, 6u);
            EXPECT_EQ(std::memcmp(&details, &kept, sizeof details), 0);
        }
    }
}

TEST_F(BitrateTest, RegisterFieldsReachTheDetails)
{
    // Jump width 2 + 1 in bits 25-26, triple sampling in bit 27.
    ASSERT_EQ(handle.setBitrate(0x8C20F807), STATUS_SUCCESS);
    const BitrateDetails details = handle.bitrateDetails();
    EXPECT_EQ(details.sjw, 3);
    EXPECT_EQ(details.flags, 1u);
    EXPECT_EQ(details.rate, 500000u);

    ASSERT_EQ(handle.setBitrate(VYLAN_NO_BAUDRATE), STATUS_SUCCESS);
    const BitrateDetails none = handle.bitrateDetails();
    EXPECT_EQ(none.valid, -1);
    EXPECT_EQ(none.rate, 0u);
    EXPECT_EQ(none.tq_pre_sp, 0);
}

// The controller's register layout: prescaler less one in bits 0-8 with
// bit 11 (not doubled), segment 1 in bits 12-15, segment 2 in bits 20-22,
// jump width in bits 25-26. The timing must run the net at the rate it
// names, not at whatever the same numbers mean in another layout.
TEST_F(BitrateTest, ClassicTimingRecordBecomesTheControllerRegister)
{
    const struct {
        BitTiming timing;
        NTSTATUS status;
        uint32_t word;
        Expected details;
    } cases[] = {
        {{8, 16, 3, 1}, STATUS_SUCCESS, 0x8020F807, {500000, 17, 3, 0}},
        {{4, 16, 3, 1}, STATUS_SUCCESS, 0x8020F803, {1000000, 17, 3, 0}},
        {{5, 7, 2, 2}, STATUS_SUCCESS, 0x82106804, {1600000, 8, 2, 0}},
        {{512, 16, 8, 4}, STATUS_SUCCESS, 0x8670F9FF, {6250, 17, 8, 0}},
        {{8, 17, 3, 1}, STATUS_INVALID_PARAMETER, 0, {}},
        {{8, 16, 9, 1}, STATUS_INVALID_PARAMETER, 0, {}},
        {{513, 16, 3, 1}, STATUS_INVALID_PARAMETER, 0, {}},
        {{8, 16, 3, 5}, STATUS_INVALID_PARAMETER, 0, {}},
        {{0, 16, 3, 1}, STATUS_INVALID_PARAMETER, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timing.prescaler << " " << c.timing.tseg1 << " " << c.timing.tseg2);
        ASSERT_EQ(handle.setBitrate(VYLAN_NO_BAUDRATE), STATUS_SUCCESS);
        EXPECT_EQ(handle.setBitrateX(timingRecord(c.timing)), c.status);
        if (c.status != STATUS_SUCCESS) {
            EXPECT_EQ(handle.nodeRecord<uint32_t>(NODE_GET_BAUDRATE), VYLAN_NO_BAUDRATE);
            continue;
        }
        EXPECT_EQ(handle.nodeRecord<uint32_t>(NODE_GET_BAUDRATE), c.word);
        const BitrateDetails details = handle.bitrateDetails();
        EXPECT_EQ(details.rate, c.details.rate);
        EXPECT_EQ(details.tq_pre_sp, c.details.before);
        EXPECT_EQ(details.tq_post_sp, c.details.after);
        EXPECT_EQ(details.sjw, c.timing.sjw);
        // The record reads back as the register value it became.
        const auto record = handle.nodeRecord<BitrateSettingRecord>(NODE_GET_BAUDRATE_X);
        EXPECT_EQ(record.mode, VYLAN_BITRATE_MODE_BTR);
        EXPECT_EQ(record.nominal.value, c.word & VYLAN_BAUD_MASK);
    }
}

TEST_F(BitrateTest, ClassicRecordsBecomeWords)
{
    BitrateSettingRecord record{};
    const struct {
        int16_t mode;
        uint32_t value;
        uint16_t flags;
        NTSTATUS status;
        uint32_t word;
    } cases[] = {
        {VYLAN_BITRATE_MODE_NONE, 0, 0, STATUS_SUCCESS, VYLAN_NO_BAUDRATE},
        {VYLAN_BITRATE_MODE_INDEX, 2, 0, STATUS_SUCCESS, 2},
        {VYLAN_BITRATE_MODE_INDEX, 2, VYLAN_BITRATE_FLAG_LISTEN_ONLY, STATUS_SUCCESS, VYLAN_BAUD_LISTEN_ONLY | 2},
        {VYLAN_BITRATE_MODE_INDEX, 4, VYLAN_BITRATE_FLAG_BIT28, STATUS_SUCCESS, 0x10000004},
        {VYLAN_BITRATE_MODE_BTR, 0x0020F807, 0, STATUS_SUCCESS, 0x8020F807},
        {VYLAN_BITRATE_MODE_NUMERIC, 250000, 0, STATUS_SUCCESS, kNumeric | 250000},
        {VYLAN_BITRATE_MODE_AUTO, 0, 0, STATUS_NOT_SUPPORTED, 0},
        {9, 0, 0, STATUS_INVALID_PARAMETER, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " value " << c.value);
        ASSERT_EQ(handle.setBitrate(6), STATUS_SUCCESS);
        record.mode = c.mode;
        record.flags = c.flags;
        record.nominal.value = c.value;
        EXPECT_EQ(handle.setBitrateX(record), c.status);
        EXPECT_EQ(handle.nodeRecord<uint32_t>(NODE_GET_BAUDRATE), c.status == STATUS_SUCCESS ? c.word : 6u);
    }
    // A word reads back as the record it amounts to.
    ASSERT_EQ(handle.setBitrate(VYLAN_BAUD_LISTEN_ONLY | kNumeric | 125000), STATUS_SUCCESS);
    record = handle.nodeRecord<BitrateSettingRecord>(NODE_GET_BAUDRATE_X);
    EXPECT_EQ(record.mode, VYLAN_BITRATE_MODE_NUMERIC);
    EXPECT_EQ(record.flags, VYLAN_BITRATE_FLAG_LISTEN_ONLY);
    EXPECT_EQ(record.nominal.value, 125000u);
}

TEST_F(BitrateTest, CanFdRecordsFollowTheBoardsTable)
{
    const struct {
        int16_t mode;
        uint32_t nominal;
        uint32_t data;
        NTSTATUS status;
        uint32_t nominalRate;
        uint32_t dataRate;
    } cases[] = {
        {VYLAN_BITRATE_MODE_INDEX, 0, 0, STATUS_SUCCESS, 1000000, 1000000},
        {VYLAN_BITRATE_MODE_INDEX, 0, 2, STATUS_INVALID_PARAMETER, 0, 0},
        {VYLAN_BITRATE_MODE_INDEX, 2, 21, STATUS_SUCCESS, 500000, 10000000},
        {VYLAN_BITRATE_MODE_INDEX, 4, 2, STATUS_SUCCESS, 250000, 500000},
        {VYLAN_BITRATE_MODE_INDEX, 4, 18, STATUS_SUCCESS, 250000, 4000000},
        {VYLAN_BITRATE_MODE_INDEX, 4, 20, STATUS_INVALID_PARAMETER, 0, 0},
        {VYLAN_BITRATE_MODE_INDEX, 1, 17, STATUS_INVALID_PARAMETER, 0, 0},
        {VYLAN_BITRATE_MODE_INDEX, 2, 16, STATUS_INVALID_PARAMETER, 0, 0},
        {VYLAN_BITRATE_MODE_NUMERIC, 1000000, 5000000, STATUS_SUCCESS, 1000000, 5000000},
        {VYLAN_BITRATE_MODE_NUMERIC, 250000, 2000000, STATUS_SUCCESS, 250000, 2000000},
        {VYLAN_BITRATE_MODE_NUMERIC, 500000, 1000000, STATUS_INVALID_PARAMETER, 0, 0},
        {VYLAN_BITRATE_MODE_NUMERIC, 250000, 8000000, STATUS_INVALID_PARAMETER, 0, 0},
        {VYLAN_BITRATE_MODE_AUTO, 0, 0, STATUS_NOT_IMPLEMENTED, 0, 0},
        {VYLAN_BITRATE_MODE_NONE, 0, 0, STATUS_INVALID_PARAMETER, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ": " << c.nominal << " / " << c.data);
        ASSERT_EQ(handle.setBitrate(6), STATUS_SUCCESS);
        EXPECT_EQ(handle.setBitrateX(fdRecord(c.mode, c.nominal, c.data)), c.status);
        const BitrateDetails details = handle.bitrateDetails();
        if (c.status != STATUS_SUCCESS) {
            EXPECT_EQ(details.baud, 6u);
            continue;
        }
        EXPECT_EQ(details.baud, VYLAN_BAUD_FD);
        EXPECT_EQ(details.valid, 0);
        EXPECT_EQ(details.rate, c.nominalRate);
        EXPECT_EQ(details.rate_d, c.dataRate);
        EXPECT_EQ(details.mode, uint8_t(c.mode));
        EXPECT_EQ(handle.nodeRecord<uint32_t>(NODE_GET_BAUDRATE), VYLAN_BAUD_FD);
        const auto record = handle.nodeRecord<BitrateSettingRecord>(NODE_GET_BAUDRATE_X);
        EXPECT_EQ(record.nominal.value, c.nominal);
        EXPECT_EQ(record.data.value, c.data);
    }

    // Explicit timing: 2 x (63 + 16 + 1) clocks nominal, 2 x (15 + 4 + 1) in the data phase.
    BitrateSettingRecord timing = fdRecord(VYLAN_BITRATE_MODE_TIMING, 0, 0);
    timing.nominal.timing = {2, 63, 16, 16};
    timing.data.timing = {2, 15, 4, 4};
    ASSERT_EQ(handle.setBitrateX(timing), STATUS_SUCCESS);
    const BitrateDetails details = handle.bitrateDetails();
    EXPECT_EQ(details.rate, 500000u);
    EXPECT_EQ(details.tq_pre_sp, 64);
    EXPECT_EQ(details.tq_post_sp, 16);
    EXPECT_EQ(details.sjw, 16);
    EXPECT_EQ(details.rate_d, 2000000u);
    EXPECT_EQ(details.tq_pre_sp_d, 16);
    EXPECT_EQ(details.tq_post_sp_d, 4);
    timing.data.timing.tseg2 = 0;  // no data phase
    EXPECT_EQ(handle.setBitrateX(timing), STATUS_INVALID_PARAMETER);
}

// A change made before a handle enables the event is not announced to it,
// however late the net's backend thread delivers it.
TEST_F(BitrateTest, AChangeBeforeTheEnableIsNotAnnounced)
{
    TestHandle watcher(net, 0);
    ASSERT_EQ(watcher.enable(kMarker), STATUS_SUCCESS);
    {
        // The net's mutex keeps the backend thread away from the change's event.
        std::lock_guard guard(net.descriptor().mutex);
        ASSERT_EQ(nuc_baudrate_set(net.node(), 2), STATUS_SUCCESS);
        ASSERT_EQ(orvekcanIdEnable(&watcher.file(), uint32_t(VYLAN_EV_BAUD_CHANGE), uint32_t(VYLAN_EV_BAUD_CHANGE)),
                  STATUS_SUCCESS);
    }
    EXPECT_TRUE(changeEvents(handle, watcher).empty());

    ASSERT_EQ(handle.setBitrate(4), STATUS_SUCCESS);
    const auto events = changeEvents(handle, watcher);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].word, 4u);
}

TEST_F(BitrateTest, ChangesAreAnnouncedOncePerChange)
{
    TestHandle watcher(net, 0);
    ASSERT_EQ(watcher.enable(uint32_t(VYLAN_EV_BAUD_CHANGE)), STATUS_SUCCESS);
    ASSERT_EQ(watcher.enable(kMarker), STATUS_SUCCESS);

    ASSERT_EQ(handle.setBitrate(2), STATUS_SUCCESS);
    ASSERT_EQ(handle.setBitrate(2), STATUS_SUCCESS);  // the same word: no change
    EXPECT_EQ(handle.setBitrate(kNumeric | 7), STATUS_INVALID_PARAMETER);
    ASSERT_EQ(handle.setBitrate(kNumeric | 300000), STATUS_SUCCESS);
    auto events = changeEvents(handle, watcher);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].word, 2u);
    EXPECT_EQ(events[0].rate, 500000u);
    EXPECT_EQ(events[1].word, kNumeric | 300000);
    EXPECT_EQ(events[1].rate, 300751u);  // the rate achieved

    // A CAN FD setting: the data phase first, then the nominal word, at one time.
    const BitrateSettingRecord fd = fdRecord(VYLAN_BITRATE_MODE_NUMERIC, 500000, 2000000);
    ASSERT_EQ(handle.setBitrateX(fd), STATUS_SUCCESS);
    ASSERT_EQ(handle.setBitrateX(fd), STATUS_SUCCESS);  // the same setting: no change
    events = changeEvents(handle, watcher);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].word, VYLAN_BAUD_FD);
    EXPECT_EQ(events[0].rate, 2000000u);
    EXPECT_EQ(events[1].word, kNumeric | 500000);
    EXPECT_EQ(events[1].rate, 500000u);
    EXPECT_EQ(events[0].timestamp, events[1].timestamp);

    ASSERT_EQ(handle.setBitrateX(fdRecord(VYLAN_BITRATE_MODE_INDEX, 4, 17, VYLAN_BITRATE_FLAG_LISTEN_ONLY)),
              STATUS_SUCCESS);
    // Listen-only: no marker can go out, so wait for the two events.
    events = changeEventsOf(collect(watcher, 2, 5s));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].word, VYLAN_BAUD_LISTEN_ONLY | 4);
    EXPECT_EQ(events[1].rate, 250000u);
}

// Listen-only in a CAN FD record keeps the handles from transmitting, as
// it does in a word.
TEST_F(BitrateTest, ListenOnlyRefusesTransmission)
{
    TestHandle fd(net, VYLAN_MODE_FD);
    ASSERT_EQ(handle.setBitrateX(fdRecord(VYLAN_BITRATE_MODE_INDEX, 2, 17, VYLAN_BITRATE_FLAG_LISTEN_ONLY)),
              STATUS_SUCCESS);
    EXPECT_EQ(fd.send(std::vector{fdFrame(0x10, 15, 1)}).status, VYLAN_ERROR_LOM);
    EXPECT_EQ(handle.send(std::vector{frame(0x10)}).status, VYLAN_ERROR_LOM);
    ASSERT_EQ(handle.setBitrateX(fdRecord(VYLAN_BITRATE_MODE_INDEX, 2, 17)), STATUS_SUCCESS);
    EXPECT_EQ(fd.send(std::vector{fdFrame(0x10, 15, 1)}).status, STATUS_SUCCESS);
}

// The bit rate outlives the handles of a net, unless SmartDisconnect
// resets it with the last close; a power-down always resets it.
TEST_F(BitrateTest, ResetByPowerDownAndByLastCloseWithSmartDisconnect)
{
    for (const uint32_t flags : {0u, DRIVER_FLAG_SMART_DISCONNECT}) {
        TestNet other(flags);
        {
            TestHandle first(other, 0);
            ASSERT_EQ(first.setBitrate(2), STATUS_SUCCESS);
        }
        TestHandle next(other, 0);
        const bool kept = !(flags & DRIVER_FLAG_SMART_DISCONNECT);
        EXPECT_EQ(next.nodeRecord<uint32_t>(NODE_GET_BAUDRATE), kept ? 2u : VYLAN_NO_BAUDRATE);
        EXPECT_EQ(next.bitrateDetails().valid, kept ? 0 : -1);
    }

    ASSERT_EQ(handle.setBitrateX(fdRecord(VYLAN_BITRATE_MODE_INDEX, 2, 17)), STATUS_SUCCESS);
    {
        std::lock_guard guard(net.descriptor().mutex);
        nuc_baud_reset(net.node());
    }
    EXPECT_EQ(handle.nodeRecord<uint32_t>(NODE_GET_BAUDRATE), VYLAN_NO_BAUDRATE);
    EXPECT_EQ(handle.nodeRecord<BitrateSettingRecord>(NODE_GET_BAUDRATE_X).mode, VYLAN_BITRATE_MODE_NONE);
    EXPECT_EQ(handle.send(std::vector{frame(0x10)}).status, VYLAN_ERROR_NO_BAUDRATE);
}
