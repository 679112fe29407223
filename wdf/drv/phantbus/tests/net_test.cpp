// The virtual net driven the way the I/O-control interface drives it.

#include "test_requests.h"

#include "phantbus/rw_requests.h"
#include "win/clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

using namespace phantbus;
using namespace phantbus::test;
using namespace std::chrono_literals;

namespace {

// The enable call takes a first and a last identifier, so enable(0, kAll11Bit) covers 0x000 to
// 0x7FF.
constexpr uint32_t kAll11Bit = 0x7FF;

// Keeps arrival order, so one comparison checks both which frames came and in what sequence.
std::vector<uint32_t> idsOf(const std::vector<CMSG>& frames)
{
    std::vector<uint32_t> ids;
    for (const CMSG& f : frames)
        ids.push_back(uint32_t(f.id));
    return ids;
}

class NetTest : public testing::Test {
protected:
    // Without a bit rate, writes of ordinary frames fail with VYLAN_ERROR_NO_BAUDRATE. The fatal
    // assertion keeps a test body from running on a net whose rate was refused.
    void SetUp() override { ASSERT_EQ(net.setBitrate(2), STATUS_SUCCESS); }

    TestNet net;
};

}  // namespace

TEST_F(NetTest, EchoAndInteractionModes)
{
    // Echo is decided by the sender's mode, marking and refusal by the receiver's. The last row
    // sets both kinds on the sender: its own echo still arrives although it wants no interaction
    // frames.
    const struct {
        const char* name;
        uint32_t senderMode;
        uint32_t receiverMode;
        int echoes;  // frames the sender gets back
        int received;  // frames the other handle gets
        bool receivedMarked;  // with the interaction bit
    } cases[] = {
        {"plain", 0, 0, 0, 1, false},
        {"local echo", VYLAN_MODE_LOCAL_ECHO, 0, 1, 1, false},
        {"mark interaction", 0, VYLAN_MODE_MARK_INTERACTION, 0, 1, true},
        {"no interaction", 0, VYLAN_MODE_NO_INTERACTION, 0, 0, false},
        {"echo to a handle without interaction", VYLAN_MODE_LOCAL_ECHO | VYLAN_MODE_NO_INTERACTION, 0, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both handles live for one row, so modes and queued frames do not carry over to the next.
        TestHandle sender(net, c.senderMode);
        TestHandle receiver(net, c.receiverMode);
        ASSERT_EQ(sender.enable(0, kAll11Bit), STATUS_SUCCESS);
        ASSERT_EQ(receiver.enable(0, kAll11Bit), STATUS_SUCCESS);

        const Outcome written = sender.write(std::vector{frame(0x123, {1, 2, 3})});
        EXPECT_EQ(written.status, STATUS_SUCCESS);
        // The information value counts bytes, not frames.
        EXPECT_EQ(written.information, sizeof(CMSG));

        // Asks for more records than a row expects, so a surplus frame is noticed.
        const auto echoes = sender.take<CMSG>(4).records<CMSG>();
        ASSERT_EQ(int(echoes.size()), c.echoes);
        if (c.echoes) {
            EXPECT_EQ(echoes[0].len, 3 | VYLAN_LEN_INTERACTION);
        }
        const auto received = receiver.take<CMSG>(4).records<CMSG>();
        ASSERT_EQ(int(received.size()), c.received);
        if (c.received) {
            EXPECT_EQ(received[0].id, 0x123);
            // The interaction mark is a flag bit inside len, so a marked three-byte frame does not
            // compare equal to a plain 3.
            EXPECT_EQ(received[0].len, c.receivedMarked ? (3 | VYLAN_LEN_INTERACTION) : 3);
            EXPECT_EQ(received[0].data[2], 3);
        }
    }
}

TEST_F(NetTest, FullQueueKeepsItsOldestFramesAndCountsTheLost)
{
    TestHandle sender(net, 0, 1024);
    // The third argument is the transmit queue size and the fourth the receive queue size. The
    // receiver holds four frames, while the sender's 1024 leave room for the flood of 600 below.
    TestHandle receiver(net, 0, 64, 4);
    receiver.enable(0, kAll11Bit);

    std::vector<CMSG> frames;
    for (uint8_t i = 0; i < 10; ++i)
        frames.push_back(frame(0x100 + i, {i}));
    ASSERT_EQ(sender.write(frames).status, STATUS_SUCCESS);

    const auto kept = receiver.take<CMSG>(10).records<CMSG>();
    // Ten frames, 0x100 to 0x109, meet four places. The first three stay, and the fourth place is
    // overwritten from 0x103 on until 0x109 remains. The six overwritten ones, 0x103 to 0x108, are
    // counted in the record that replaced them.
    EXPECT_EQ(idsOf(kept), (std::vector<uint32_t>{0x100, 0x101, 0x102, 0x109}));
    EXPECT_EQ(kept[0].msg_lost, 0);
    EXPECT_EQ(kept[2].msg_lost, 0);
    EXPECT_EQ(kept[3].msg_lost, 6);  // the six frames that replaced one another
    EXPECT_EQ(kept[3].data[0], 9);

    // With room again, the next frame comes with nothing lost.
    sender.write(std::vector{frame(0x7FF)});
    const auto next = receiver.take<CMSG>(4).records<CMSG>();
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].msg_lost, 0);

    // The count stops at 255.
    std::vector<CMSG> flood(600, frame(0x55));
    sender.write(flood);
    const auto flooded = receiver.take<CMSG>(4).records<CMSG>();
    ASSERT_EQ(flooded.size(), 4u);
    // Of 600 frames three are kept and 597 pass through the last place, so 596 are lost. The count
    // stays at 255 instead of wrapping.
    EXPECT_EQ(flooded[3].msg_lost, 255);

    // A flush empties the queue.
    sender.write(std::vector(3, frame(0x56)));
    EXPECT_EQ(receiver.queued(), 3u);
    receiver.flush();
    EXPECT_EQ(receiver.queued(), 0u);
}

TEST_F(NetTest, TransmissionNeedsABitRateThatMayTransmit)
{
    TestHandle sender(net, 0);
    TestHandle receiver(net, 0);
    receiver.enable(0, kAll11Bit);

    net.setBitrate(VYLAN_NO_BAUDRATE);
    EXPECT_EQ(sender.write(std::vector{frame(0x1)}).status, VYLAN_ERROR_NO_BAUDRATE);
    EXPECT_EQ(sender.send(std::vector{frame(0x1)}).status, VYLAN_ERROR_NO_BAUDRATE);
    // The listen-only bit is combined with the rate itself. A rate is then set, but sending is
    // refused with a status of its own, so callers can tell the two cases apart.
    net.setBitrate(VYLAN_BAUD_LISTEN_ONLY | 2);
    EXPECT_EQ(sender.write(std::vector{frame(0x1)}).status, VYLAN_ERROR_LOM);
    EXPECT_EQ(receiver.queued(), 0u);

    // Identifiers outside the three spaces are refused whatever the bit rate.
    net.setBitrate(2);
    // The event identifier 0x40000000 can be enabled for receiving but is refused for sending,
    // like the values beyond the ranges.
    for (uint32_t id : {0x800u, 0x60000000u, 0x40000000u, 0x40000100u})
        EXPECT_EQ(sender.send(std::vector{frame(id)}).status, STATUS_INVALID_PARAMETER) << std::hex << id;
}

// An event identifier the board cannot send fails there. With local echo
// the sender gets an error record, whose identifier is the status: it must
// reach the queue through the acceptance test without indexing the pairs by
// its top bits.
TEST_F(NetTest, EventRefusedByTheBoardEndsTheBatchOrComesBackAsErrorRecord)
{
    net.setBitrate(VYLAN_NO_BAUDRATE);  // these events pass without one
    TestHandle quiet(net, 0);
    // The status is the board's refusal and not VYLAN_ERROR_NO_BAUDRATE, which shows that the
    // event got past the bit rate check.
    EXPECT_EQ(quiet.write(std::vector{frame(0x40000080)}).status, STATUS_INVALID_PARAMETER);
    EXPECT_EQ(quiet.queued(), 0u);

    TestHandle echoing(net, VYLAN_MODE_LOCAL_ECHO);
    // With a mask of 0 a pair lets a single identifier through, so the error record below cannot
    // arrive merely because the acceptance is wide open.
    ASSERT_EQ(echoing.setAcceptance(0x7FF, 0, ACCEPT_11BIT), STATUS_SUCCESS);
    ASSERT_EQ(echoing.setAcceptance(0x1FFFFFFF, 0, ACCEPT_29BIT), STATUS_SUCCESS);
    ASSERT_EQ(echoing.setAcceptance(0xFF, 0, ACCEPT_EVENT), STATUS_SUCCESS);
    EXPECT_EQ(echoing.write(std::vector{frame(0x400000FF, {7})}).status, STATUS_INVALID_PARAMETER);
    const auto errors = echoing.take<CMSG_T>(4).records<CMSG_T>();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(uint32_t(errors[0].id), VYLAN_INVALID_PARAMETER);  // 87
    // The 1 is the length of the refused event's data, {7}; the flags mark the record as the
    // sender's own and as an error.
    EXPECT_EQ(errors[0].len, 1 | VYLAN_LEN_INTERACTION | VYLAN_LEN_ERROR_RECORD);
    EXPECT_NE(errors[0].timestamp, 0u);
}

TEST_F(NetTest, CanFdFramesNeedTheModeAndADataPhaseRate)
{
    TestHandle classic(net, 0);
    TestHandle fd(net, VYLAN_MODE_FD);
    TestHandle fdReceiver(net, VYLAN_MODE_FD);
    classic.enable(0, kAll11Bit);
    fdReceiver.enable(0, kAll11Bit);

    // From a classic handle an FD frame goes out as a classic one.
    ASSERT_EQ(classic.write(std::vector{fdFrame(0x10, 9, 0xAB)}).status, STATUS_SUCCESS);
    auto got = fdReceiver.take<CMSG_X>(2).records<CMSG_X>();
    ASSERT_EQ(got.size(), 1u);
    // The length code stays 9 but the FD bit is gone, even though the receiver could have taken a
    // CAN FD frame.
    EXPECT_EQ(got[0].len, 9);

    // The rate from SetUp does not cover the data phase, so the same write fails here and succeeds
    // once setBitrateX has supplied one.
    EXPECT_EQ(fd.write(std::vector{fdFrame(0x11, 15, 0xCD)}).status, VYLAN_ERROR_NO_BAUDRATE);
    ASSERT_EQ(net.setBitrateX(fdRecord(VYLAN_BITRATE_MODE_INDEX, 2, 17)), STATUS_SUCCESS);
    ASSERT_EQ(fd.write(std::vector{fdFrame(0x11, 15, 0xCD)}).status, STATUS_SUCCESS);
    got = fdReceiver.take<CMSG_X>(2).records<CMSG_X>();
    ASSERT_EQ(got.size(), 1u);
    // In CAN FD the length code 15 stands for 64 data bytes, so data[63] is the last byte and
    // proves that the whole payload arrived.
    EXPECT_EQ(got[0].len, VYLAN_LEN_FD | 15);
    EXPECT_EQ(got[0].data[63], 0xCD);
    // A handle without the CAN FD mode does not take CAN FD frames.
    EXPECT_EQ(classic.queued(), 0u);
}

TEST_F(NetTest, EnabledRangesDecideDelivery)
{
    TestHandle sender(net, 0, 256);
    TestHandle receiver(net, 0);
    ASSERT_EQ(receiver.enable(0x100, 0x1FF), STATUS_SUCCESS);
    // The disable bit is given in the first argument alone; the last identifier stays plain. First
    // and last are equal, so one identifier is cut out of the range.
    ASSERT_EQ(receiver.enable(0x80000180, 0x180), STATUS_SUCCESS);  // bit 31: disable

    std::vector<CMSG> frames;
    // Pairs of neighbours on both sides of each edge: 0x0FF and 0x200 are just outside, 0x180 is
    // the hole between 0x17F and 0x181.
    for (uint32_t id : {0x0FF, 0x100, 0x17F, 0x180, 0x181, 0x1FF, 0x200})
        frames.push_back(frame(id));
    sender.write(frames);
    EXPECT_EQ(idsOf(receiver.take<CMSG>(16).records<CMSG>()), (std::vector<uint32_t>{0x100, 0x17F, 0x181, 0x1FF}));

    // A reversed range is refused.
    EXPECT_EQ(receiver.enable(0x200, 0x100), STATUS_INVALID_PARAMETER);
}

TEST_F(NetTest, RegionsOutsideOneIdentifierSpaceAreRefused)
{
    TestHandle handle(net, 0);
    // Bit 31 is set aside before the range is checked, so 0x800007F0 is treated as 0x7F0 to 0x7FF.
    // From 0x3FFFFFF0 a count of 0x10 would just fit, while 0x11 reaches 0x40000000 in the event
    // space.
    const struct {
        uint32_t identifier;
        uint32_t count;
        NTSTATUS status;
        uint32_t handled;
    } cases[] = {
        {0x7F0, 0x20, STATUS_INVALID_PARAMETER, 0},      {0x7F0, 0x10, STATUS_SUCCESS, 0x10},
        {0x800007F0, 0x10, STATUS_SUCCESS, 0x10},  // disable
        {0x3FFFFFF0, 0x11, STATUS_INVALID_PARAMETER, 0}, {0x400000F0, 0x10, STATUS_SUCCESS, 0x10},
        {0x400000F0, 0x11, STATUS_INVALID_PARAMETER, 0}, {0x100, 0, STATUS_INVALID_PARAMETER, 0},
    };
    for (const auto& c : cases) {
        // As in the filter table, the call overwrites the count with the number handled.
        uint32_t count = c.count;
        EXPECT_EQ(handle.region(c.identifier, count), c.status) << std::hex << c.identifier;
        EXPECT_EQ(count, c.handled) << std::hex << c.identifier;
    }
}

TEST_F(NetTest, ExtendedIdentifiersFollowTheEnableAndTheMask)
{
    TestHandle sender(net, 0);
    TestHandle receiver(net, 0);
    ASSERT_EQ(receiver.enable(0x20000123, 0), STATUS_SUCCESS);  // the whole 29-bit space

    // 0x20000123 and 0x123 share their low bits but belong to different spaces, so the last frame
    // must not slip in through the 29-bit enable.
    const std::vector frames{frame(0x20000123), frame(0x3ABCDEF0), frame(0x123)};
    sender.write(frames);
    EXPECT_EQ(idsOf(receiver.take<CMSG>(8).records<CMSG>()), (std::vector<uint32_t>{0x20000123, 0x3ABCDEF0}));

    // With a mask of 0 the identifier has to match the one named in the earlier enable, so
    // 0x3ABCDEF0 no longer passes. The net therefore has to remember that identifier even while
    // the whole space is open.
    ASSERT_EQ(receiver.set29BitMask(0), STATUS_SUCCESS);
    sender.write(frames);
    EXPECT_EQ(idsOf(receiver.take<CMSG>(8).records<CMSG>()), (std::vector<uint32_t>{0x20000123}));
}

// On a net of its own: setting a bit rate announces itself with an event too.
TEST(NetEvents, GeneratedEventsReachEveryHandleThatWantsThemUnmarked)
{
    TestNet net;
    // Both interaction modes are set to show that neither touches generated events: they are not
    // held back, and their length below is a plain 8.
    TestHandle odd(net, VYLAN_MODE_NO_INTERACTION | VYLAN_MODE_MARK_INTERACTION);
    TestHandle all(net, 0);
    odd.enable(0x40000000, 0x400000FF);
    all.enable(0x40000000, 0x400000FF);
    // Mask bits that are set are ignored, so 0xFE leaves just bit 0 to compare with the code 0x01.
    // Events 1 and 3 pass, 2 and 4 do not.
    ASSERT_EQ(odd.setAcceptance(0x01, 0xFE, ACCEPT_EVENT), STATUS_SUCCESS);
    // The refused call must leave the pair set above in force, which the odd identifiers received
    // below confirm.
    EXPECT_EQ(odd.setAcceptance(0, 0, 3), STATUS_INVALID_PARAMETER);

    {
        // Events are queued under the net's mutex. The block ends before the polling loop, because
        // the backend thread cannot run while the mutex is held.
        std::lock_guard guard(net.descriptor().mutex);
        for (uint32_t id = 0x40000001; id <= 0x40000004; ++id)
            ASSERT_TRUE(nuc_event_queue(net.node(), id, 8, {1, 2, 3, 4, 5, 6, 7, 8}));
    }
    std::vector<CMSG> oddEvents;
    // Delivery happens on another thread, so the loop polls, for about one second at most, and
    // ends early once both events are in.
    for (int i = 0; i < 200 && oddEvents.size() < 2; ++i) {
        std::this_thread::sleep_for(5ms);
        for (const CMSG& event : odd.take<CMSG>(4).records<CMSG>())
            oddEvents.push_back(event);
    }
    EXPECT_EQ(idsOf(oddEvents), (std::vector<uint32_t>{0x40000001, 0x40000003}));
    EXPECT_EQ(oddEvents[0].len, 8);
    EXPECT_EQ(idsOf(all.take<CMSG>(8).records<CMSG>()),
              (std::vector<uint32_t>{0x40000001, 0x40000002, 0x40000003, 0x40000004}));
}

namespace {

// Relies on CMSG_X beginning with the same layout as CMSG. The zeroed record leaves the data bytes
// beyond the classic part at 0, which matters because shown() prints them.
CMSG_X wide(const CMSG& classic)
{
    CMSG_X frame{};
    std::memcpy(&frame, &classic, sizeof classic);
    return frame;
}

// A frame as text, its time stamp left out.
std::string shown(const CMSG_X& frame)
{
    std::string text = std::to_string(uint32_t(frame.id)) + " len " + std::to_string(frame.len) + " lost " +
                       std::to_string(frame.msg_lost) + ":";
    // Prints the whole data array and not just len bytes, so stray bytes behind the payload make
    // two texts differ.
    for (const uint8_t byte : frame.data)
        text += " " + std::to_string(byte);
    return text;
}

// Everything observable from one write, in a form that can be compared between two runs. Frames
// are held as text so that a mismatch is readable in the test output. With nothing received,
// oneTimestamp stays true.
struct WriteResult {
    NTSTATUS status;
    size_t information;
    std::vector<std::string> echoes;
    std::vector<std::string> received;
    bool oneTimestamp;  // every received frame of the batch has the same
    CAN_BUS_STATISTIC statistics;
};

// One batch written on a fresh net; a transmit object of a bystander makes
// the batch go through the board's lists instead of straight.
WriteResult writeOnFreshNet(uint32_t mode, const std::vector<CMSG_X>& batch, bool bystanderObject)
{
    // A net per run makes the statistics and queues start alike, without which the two runs could
    // not be compared.
    TestNet net;
    EXPECT_EQ(net.setBitrate(2), STATUS_SUCCESS);
    TestHandle bystander(net, 0);
    if (bystanderObject) {
        // The object's identifier, 0x7F0, occurs in none of the batches, so the object changes the
        // path taken without adding frames to the result. The bystander has to stay open until the
        // write is done.
        EXPECT_EQ(bystander.txObjects(TX_OBJ_CREATE, std::vector{frame(0x7F0, {1})}), STATUS_SUCCESS);
    }
    // The transmit queue of four is what limits the batch of six in the table below.
    TestHandle sender(net, mode, 4);
    TestHandle receiver(net, 0);
    EXPECT_EQ(receiver.enable(0, kAll11Bit), STATUS_SUCCESS);
    EXPECT_EQ(receiver.enable(0x20000100), STATUS_SUCCESS);

    const Outcome written = sender.write(batch);
    WriteResult result{written.status, written.information, {}, {}, true, sender.statistics()};
    // The time differs from run to run and would spoil the bytewise comparison of the statistics.
    result.statistics.timestamp = 0;
    for (const CMSG_X& echo : sender.take<CMSG_X>(16).records<CMSG_X>())
        result.echoes.push_back(shown(echo));
    const auto received = receiver.take<CMSG_X>(16).records<CMSG_X>();
    for (const CMSG_X& frame : received) {
        result.received.push_back(shown(frame));
        result.oneTimestamp &= frame.timestamp == received[0].timestamp;
    }
    return result;
}

}  // namespace

// A blocking write goes straight onto the bus when nothing on the net could
// answer its frames, else through the board's lists; both end alike.
TEST(NetWrites, StraightOrThroughTheBoardEndAlike)
{
    CMSG_X classicWithFdBytes = fdFrame(0x103, 9, 0xAB);  // sent by a classic handle
    // A batch cut short still reports success as long as something was sent, and the count tells
    // how far it got. Six frames against a queue of four report 4, and the refused 0x800 leaves
    // just the frame before it, so 1.
    const struct {
        const char* name;
        uint32_t mode;
        std::vector<CMSG_X> batch;
        size_t sent;  // frames the write reports
    } cases[] = {
        {"data and remote frames",
         0,
         {wide(frame(0x100, {1, 2})), wide(frame(0x20000100, {3})), wide(frame(0x101, {}, VYLAN_LEN_RTR | 8))},
         3},
        {"an event inside the batch",
         0,
         {wide(frame(0x100, {1})), wide(frame(0x40000080, {1})), wide(frame(0x101))},
         2},
        {"an event last", 0, {wide(frame(0x100, {1})), wide(frame(0x40000081))}, 1},
        {"an event with local echo",
         VYLAN_MODE_LOCAL_ECHO,
         {wide(frame(0x100, {1})), wide(frame(0x40000080, {1})), wide(frame(0x101))},
         2},
        {"a refused identifier stops the batch", 0, {wide(frame(0x100)), wide(frame(0x800)), wide(frame(0x101))}, 1},
        {"more frames than the transmit queue holds", 0, std::vector(6, wide(frame(0x102, {9}))), 4},
        {"a CAN FD frame from a classic handle", 0, {classicWithFdBytes}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two runs differ in the bystander's object alone. The straight run is checked against
        // the table, the listed run mainly against the straight one.
        const WriteResult straight = writeOnFreshNet(c.mode, c.batch, false);
        const WriteResult listed = writeOnFreshNet(c.mode, c.batch, true);
        EXPECT_EQ(straight.status, STATUS_SUCCESS);
        EXPECT_EQ(straight.information, c.sent * sizeof(CMSG_X));
        EXPECT_TRUE(straight.oneTimestamp);
        EXPECT_EQ(straight.status, listed.status);
        EXPECT_EQ(straight.information, listed.information);
        EXPECT_EQ(straight.echoes, listed.echoes);
        EXPECT_EQ(straight.received, listed.received);
        EXPECT_TRUE(listed.oneTimestamp);
        // A bytewise comparison works here because writeOnFreshNet has cleared the timestamp.
        EXPECT_EQ(std::memcmp(&straight.statistics, &listed.statistics, sizeof straight.statistics), 0);
    }
    // The classic frame keeps the bytes its record carried past the eighth.
    const WriteResult classic = writeOnFreshNet(0, {classicWithFdBytes}, false);
    ASSERT_EQ(classic.received.size(), 1u);
    // The expected record is the one written, with its length reduced to a bare 9. As the text
    // includes the full data array, the fill bytes after the eighth are compared as well.
    EXPECT_EQ(classic.received[0], shown([&] {
                  CMSG_X expected = classicWithFdBytes;
                  expected.len = 9;
                  return expected;
              }()));
}

TEST_F(NetTest, AWaitingReadCompletesWithExactlyOneFrame)
{
    TestHandle sender(net, 0);
    TestHandle receiver(net, 0);
    receiver.enable(0, kAll11Bit);

    // There is room for ten records, yet a read that had to wait ends with the first frame that
    // arrives. The other two of the batch go to the queue.
    PendingRequest read = receiver.startRead<CMSG>(10);
    // Shows that the read is really pending before the write; otherwise the test could pass
    // without a waiting read.
    EXPECT_FALSE(read.waitFor(30ms));
    sender.write(std::vector{frame(1), frame(2), frame(3)});
    const Outcome outcome = read.wait();
    EXPECT_EQ(outcome.status, STATUS_SUCCESS);
    EXPECT_EQ(idsOf(outcome.records<CMSG>()), std::vector<uint32_t>{1});
    EXPECT_EQ(receiver.queued(), 2u);

    // With frames queued, a read takes them at once.
    const Outcome rest = receiver.startRead<CMSG>(10).wait();
    EXPECT_EQ(idsOf(rest.records<CMSG>()), (std::vector<uint32_t>{2, 3}));
    // A take of an empty queue succeeds with nothing; a read smaller than one record too.
    const Outcome none = receiver.take<CMSG>(10);
    EXPECT_EQ(none.status, STATUS_SUCCESS);
    EXPECT_EQ(none.information, 0u);
    // The queue is empty at this point, so a read without room for a record must complete at once
    // instead of waiting for a frame.
    EXPECT_EQ(receiver.startRead<CMSG>(0).wait().status, STATUS_SUCCESS);
}

TEST_F(NetTest, BlockingReadAndWriteTimeOut)
{
    TestHandle receiver(net, 0);
    // The first value is the write timeout and the second the read timeout, both in milliseconds.
    receiver.setTimeouts(0, 40);
    const auto start = std::chrono::steady_clock::now();
    const Outcome read = receiver.startRead<CMSG>(4).wait();
    EXPECT_EQ(read.status, VYLAN_RX_TIMEOUT);
    EXPECT_EQ(read.information, 0u);
    // Checks a lower bound only, so a slow machine cannot make the test fail.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);

    // Frames of a timed handle wait for their time; the write gives up first.
    TestHandle sender(net, VYLAN_MODE_TIMESTAMPED_TX);
    TestHandle other(net, 0);
    other.enable(0, kAll11Bit);
    sender.setTimeouts(40, 0);
    // The due time lies 100,000,000 counter ticks ahead, far enough for the write timeout of 40 ms
    // to come first.
    const uint64_t later = uint64_t(win::QueryPerformanceCounter()) + 10 * 10'000'000ull;
    const Outcome written = sender.write(std::vector{timedFrame(0x7, later)});
    EXPECT_EQ(written.status, VYLAN_TX_TIMEOUT);
    EXPECT_EQ(written.information, 0u);
    // The frame that timed out is neither counted nor delivered.
    EXPECT_EQ(other.queued(), 0u);

    // The handle goes on working afterwards.
    EXPECT_EQ(sender.write(std::vector{timedFrame(0x8, 0)}).status, STATUS_SUCCESS);
    EXPECT_EQ(idsOf(other.take<CMSG>(4).records<CMSG>()), std::vector<uint32_t>{0x8});
}

TEST_F(NetTest, TimedFramesGoOutInDueOrder)
{
    TestHandle sender(net, VYLAN_MODE_TIMESTAMPED_TX);
    TestHandle receiver(net, 0);
    receiver.enable(0, kAll11Bit);
    const uint64_t now = uint64_t(win::QueryPerformanceCounter());
    // Written in the order 0x1, 0x3, 0x2. The later due time puts 0x1 last, and 0x2 and 0x3, due
    // at the same moment, leave with the lower identifier first, as in CAN arbitration.
    const std::vector frames{timedFrame(0x1, now + 300'000), timedFrame(0x3, now + 100'000),
                             timedFrame(0x2, now + 100'000)};
    ASSERT_EQ(sender.write(frames).status, STATUS_SUCCESS);
    const auto got = receiver.take<CMSG_T>(8).records<CMSG_T>();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].id, 0x2);
    EXPECT_EQ(got[1].id, 0x3);
    EXPECT_EQ(got[2].id, 0x1);
    // Frames may leave late but not early; due times and receive time stamps are compared on the
    // same clock.
    EXPECT_GE(got[0].timestamp, now + 100'000);
    EXPECT_GE(got[2].timestamp, now + 300'000);
}

TEST_F(NetTest, APendingReadEndsByAbortCancelOrClose)
{
    TestHandle receiver(net, 0);
    PendingRequest read = receiver.startRead<CMSG>(4);
    // A handle holds one pending read at a time. A second read and a take are both refused, and
    // the first stays pending.
    EXPECT_EQ(receiver.startRead<CMSG>(4).wait().status, VYLAN_PENDING_READ);
    EXPECT_EQ(receiver.take<CMSG>(4).status, VYLAN_PENDING_READ);
    receiver.abortRx();
    EXPECT_EQ(read.wait().status, STATUS_CANCELLED);

    // Starting again also proves that the abort cleared the pending state; otherwise this read
    // would end with VYLAN_PENDING_READ.
    read = receiver.startRead<CMSG>(4);
    read.cancel();  // the client gave up
    EXPECT_EQ(read.wait().status, STATUS_CANCELLED);

    read = receiver.startRead<CMSG>(4);
    EXPECT_FALSE(read.done());
    // Closing completes the pending read as cancelled and clears the handle in the file object, so
    // the later take reports an invalid handle.
    EXPECT_EQ(receiver.close(), STATUS_SUCCESS);
    EXPECT_EQ(read.wait().status, STATUS_CANCELLED);
    EXPECT_EQ(receiver.file().handle, nullptr);
    EXPECT_EQ(receiver.take<CMSG>(4).status, STATUS_INVALID_HANDLE);
}

TEST_F(NetTest, CloseWaitsForFramesStillOnTheirWay)
{
    TestHandle sender(net, 0);
    TestHandle receiver(net, 0);
    receiver.enable(0, kAll11Bit);

    // Declared outside the block because the request must outlive the lock: it can complete only
    // after the mutex is released.
    PendingRequest sent({}, 0);
    {
        // The backend thread cannot run while we hold the mutex.
        std::lock_guard guard(net.descriptor().mutex);
        sent = PendingRequest(
            [] {
                std::vector<uint8_t> bytes(2 * sizeof(CMSG));
                const CMSG frames[] = {frame(0x21), frame(0x22)};
                std::memcpy(bytes.data(), frames, bytes.size());
                return bytes;
            }(),
            0);
        // Queues both frames while the lock keeps them from leaving, so the close that follows is
        // certain to find them unsent.
        orvekcanSend(&sender.file(), sent.request(), sizeof(CMSG));
        // A busy status means that the close is deferred. The handle stays in the file object
        // until the frames are out.
        EXPECT_EQ(nuc_ocb_close(&sender.file()), STATUS_DEVICE_BUSY);
        EXPECT_NE(sender.file().handle, nullptr);
    }
    EXPECT_EQ(sent.wait().information, 2 * sizeof(CMSG));
    // The order of waits matters: the handle is gone once closeEvent is set, and not necessarily
    // when the send completes.
    EXPECT_TRUE(sender.file().closeEvent.waitFor(5s));
    EXPECT_EQ(sender.file().handle, nullptr);
    EXPECT_EQ(idsOf(receiver.take<CMSG>(4).records<CMSG>()), (std::vector<uint32_t>{0x21, 0x22}));
}

TEST_F(NetTest, WriteStateRules)
{
    TestHandle sender(net, VYLAN_MODE_TIMESTAMPED_TX);
    const uint64_t later = uint64_t(win::QueryPerformanceCounter()) + 10 * 10'000'000ull;
    // The distant due time keeps this write pending while the calls below are tried against it.
    PendingRequest write = sender.startWrite(std::vector{timedFrame(0x7, later)});
    EXPECT_EQ(sender.write(std::vector{frame(1)}).status, VYLAN_PENDING_WRITE);
    EXPECT_EQ(sender.send(std::vector{frame(1)}).status, VYLAN_PENDING_WRITE);
    // An empty write is refused for its size even though another write is pending, so the size
    // check comes before the pending check.
    EXPECT_EQ(sender.write(std::vector<CMSG>{}).status, STATUS_INVALID_PARAMETER);
    sender.abortTx();
    EXPECT_EQ(write.wait().status, STATUS_CANCELLED);

    write = sender.startWrite(std::vector{timedFrame(0x7, later)});
    write.cancel();
    EXPECT_EQ(write.wait().status, STATUS_CANCELLED);

    // A full transmit queue refuses what does not fit.
    TestHandle small(net, 0, 2);
    // Waiting for this write leaves the queue of two empty again. Three frames are then offered
    // and two fit, which the information value reports in bytes.
    PendingRequest queued = small.startWrite(std::vector{frame(1)});
    queued.wait();
    EXPECT_EQ(small.send(std::vector(3, frame(2))).information, 2 * sizeof(CMSG));
}

TEST_F(NetTest, AttachChecksModeAndQueueSizes)
{
    EXPECT_EQ(TestHandle(net, VYLAN_MODE_LIN).attachStatus(), NUC_LIN_MODE_REFUSED);
    // Either queue size can cause a refusal: here the transmit queue is 0, in the next line the
    // receive queue is one above the maximum.
    EXPECT_EQ(TestHandle(net, 0, 0, 1).attachStatus(), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(TestHandle(net, 0, 1, QUEUE_SIZE_MAX + 1).attachStatus(), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(TestHandle(net, VYLAN_MODE_FD, QUEUE_SIZE_MAX, QUEUE_SIZE_MAX).attachStatus(), STATUS_SUCCESS);
    TestHandle listener(net, VYLAN_MODE_LISTEN_ONLY);
    EXPECT_EQ(listener.attachStatus(), STATUS_SUCCESS);
    // The flag belongs to the net's descriptor and not to the handle, so one listening handle
    // marks the whole net.
    EXPECT_TRUE(net.descriptor().driverFlags & DRIVER_FLAG_LISTEN_ONLY_USED);
}

TEST_F(NetTest, ObjectModeTakesTheLatestFramePerIdentifier)
{
    TestHandle sender(net, 0);
    TestHandle objects(net, VYLAN_MODE_OBJECT);
    EXPECT_EQ(objects.enable(0, kAll11Bit), STATUS_SUCCESS);  // nothing to enable

    // The identifiers in the records passed in select the objects, and the answers come back in
    // the same order.
    auto taken = objects.takeObjects(std::vector{frame(0x55), frame(0x66)}).records<CMSG>();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].id, 0x55);
    EXPECT_EQ(taken[0].len, VYLAN_LEN_INTERACTION);  // nothing arrived yet
    EXPECT_EQ(taken[1].id, 0x66);

    // 0x66 is sent with the interaction bit already in its length. The bit must be gone on
    // arrival, because in object mode it stands for an object that has received nothing.
    sender.write(std::vector{frame(0x55, {1}), frame(0x55, {2}), frame(0x66, {3, 4}, VYLAN_LEN_INTERACTION)});
    taken = objects.takeObjects(std::vector{frame(0x55), frame(0x66)}).records<CMSG>();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].len, 1);
    EXPECT_EQ(taken[0].data[0], 2);
    // Two frames were written to 0x55 and the count is 2, so the frame delivered is included,
    // unlike the loss count of a full queue.
    EXPECT_EQ(taken[0].msg_lost, 2);
    EXPECT_EQ(taken[1].len, 2);
    // Object mode keeps the frames per identifier and leaves the receive queue empty.
    EXPECT_EQ(objects.queued(), 0u);

    EXPECT_EQ(objects.takeObjects(std::vector{frame(0x800)}).status, STATUS_INVALID_PARAMETER);
}
