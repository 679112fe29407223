// "Send selected IDs" against recording stand-ins of the write entry points.

#include "shell/send_selected_ids.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Written {
    char call;  // 'w' canWrite, 'x' canWriteX, 's' canSend
    std::int32_t id;
    std::uint8_t len;
    std::uint8_t lastByte;
};
std::vector<Written> written;
VYLAN_RESULT nextResult = VYLAN_SUCCESS;

VYLAN_RESULT recordWrite(VYLAN_HANDLE, const CMSG* msg, std::int32_t* count, void*)
{
    EXPECT_EQ(*count, 1);
    written.push_back({'w', msg->id, msg->len, msg->data[7]});
    return nextResult;
}
VYLAN_RESULT recordWriteX(VYLAN_HANDLE, const CMSG_X* msg, std::int32_t* count, void*)
{
    EXPECT_EQ(*count, 1);
    written.push_back({'x', msg->id, msg->len, msg->data[63]});
    return nextResult;
}
VYLAN_RESULT recordSend(VYLAN_HANDLE, const CMSG* msg, std::int32_t* count)
{
    EXPECT_EQ(*count, 1);
    written.push_back({'s', msg->id, msg->len, 0});
    return nextResult;
}

// Frames and times are parallel lists: entry i of one belongs to entry i of the other, so add()
// always extends both.
struct Selection {
    std::vector<CapturedFrame> frames;
    std::vector<FrameTimeRecord> times;
    void add(std::uint32_t id, std::uint8_t len, std::uint16_t timeFlags = 0)
    {
        CapturedFrame frame{};
        frame.id = id;
        frame.len = len;
        // Different marks at the ends of the classic and the CAN FD payload tell which size was
        // copied.
        frame.data[7] = 0x77;
        frame.data[63] = 0x63;
        frames.push_back(frame);
        FrameTimeRecord time{};
        time.flags = timeFlags;
        times.push_back(time);
    }
};

class SendSelectedIdsTest : public testing::Test {
protected:
    void SetUp() override
    {
        written.clear();
        nextResult = VYLAN_SUCCESS;
        transmitter.canWrite = &recordWrite;
        transmitter.canWriteX = &recordWriteX;
        transmitter.canSend = &recordSend;
        // Trigger marks in bits 5-7 never reach the net; events never go.
        selection.add(0x123, 0x18 | 0x20);
        selection.add(kIdFlagEvent | 1, 8);
        // The CAN FD marks come from the time record, not from the frame; 0x20000000 in the
        // identifier makes it a 29-bit one.
        selection.add(0x2000ABCD, 0x0F, kTimeFd | kTimeFdNoBitrateSwitch);
        selection.add(0x10, 0x10);
    }

    sendbar::SelectedIdsTransmitter transmitter;
    Selection selection;
};

}  // namespace

TEST_F(SendSelectedIdsTest, EachModeSendsWhatItCan)
{
    sendbar::SelectedIdsResult result = sendbar::SendSelectedIds(selection.frames, selection.times, transmitter);
    EXPECT_EQ(result.sent, 2);  // classic: the CAN FD frame is skipped
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].call, 'w');
    EXPECT_EQ(written[0].len, 0x18);  // remote request with length code 8, unchanged
    EXPECT_EQ(written[0].lastByte, 0x77);
    EXPECT_EQ(written[1].id, 0x10);

    written.clear();
    transmitter.fdMode = true;
    // The length byte for canWriteX joins the length code 0x0F with the bits for the two time
    // flags: 0x80 + 0x10 + 0x0F = 0x9F. The event is still left out.
    result = sendbar::SendSelectedIds(selection.frames, selection.times, transmitter);
    EXPECT_EQ(result.sent, 3);
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[1].call, 'x');
    EXPECT_EQ(written[1].len, 0x80 | 0x10 | 0x0F);
    EXPECT_EQ(written[1].lastByte, 0x63);

    written.clear();
    transmitter.fdMode = false;
    transmitter.linMode = true;
    int pauses = 0;
    transmitter.linPause = [&] { ++pauses; };
    // Of the two remote requests the one with length 0 goes out, through canSend, with one pause
    // for the one frame.
    result = sendbar::SendSelectedIds(selection.frames, selection.times, transmitter);
    ASSERT_EQ(written.size(), 1u);  // only the header frame
    EXPECT_EQ(written[0].call, 's');
    EXPECT_EQ(written[0].id, 0x10);
    EXPECT_EQ(pauses, 1);
}

TEST_F(SendSelectedIdsTest, RefusedWritesAreCountedWithTheFirstError)
{
    nextResult = VYLAN_ERROR_LOM;
    const sendbar::SelectedIdsResult result = sendbar::SendSelectedIds(selection.frames, selection.times, transmitter);
    EXPECT_EQ(result.sent, 0);
    // A refusal does not end the run: 0x123 and 0x10 are both tried and counted. The event and the
    // CAN FD frame are skipped and count as neither sent nor failed.
    EXPECT_EQ(result.failed, 2);
    EXPECT_EQ(result.firstError, VYLAN_ERROR_LOM);
}
