// Event frames and frame times as the signal view shows them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "plugin_decoders/event_detail.h"

namespace plugins {
namespace {

// Bit 30 of the identifier marks an event frame and the low bits carry the event number. The data
// must fit into the frame's data array, since the copy does not check it.
CapturedFrame eventFrame(std::uint32_t event, std::vector<std::uint8_t> data)
{
    CapturedFrame frame{};
    frame.id = 0x40000000 | event;
    frame.len = std::uint8_t(data.size());
    std::copy(data.begin(), data.end(), frame.data);
    return frame;
}

// The three columns of a built-in plug-in with row buffers of 50 bytes.
struct Columns {
    PluginDetailColumn title{};
    PluginDetailColumn labels{};
    PluginDetailColumn values{};
    PluginDetailColumn raw{};
    char buffers[2][kEventRowLimit][50]{};
    std::uint32_t lines = 0;

    // The row counts go in as the room available and come back as the rows used. Each buffer is
    // prepared with its size because the decoder refuses one that is too small.
    Columns()
    {
        title.rowCount = 4;
        labels.rowCount = values.rowCount = raw.rowCount = kEventRowLimit;
        for (int i = 0; i < kEventRowLimit; ++i) {
            PrepareDetailRowBuffer(buffers[0][i], 50);
            PrepareDetailRowBuffer(buffers[1][i], 50);
            values.rows[i] = buffers[0][i];
            raw.rows[i] = buffers[1][i];
        }
    }
    // Use a fresh object for each frame: a decode lowers the row counts, and the next one would
    // take them for the room available.
    bool decode(const CapturedFrame& frame, bool lin = false)
    {
        return DecodeEventDetail(frame, &title, &labels, &values, &raw, &lines, lin);
    }
};

TEST(EventDetailTest, NumericBitrateChangeInCanAndLinMode)
{
    // Bit 29 with 125000 in the low bits.
    const CapturedFrame frame = eventFrame(1, {0x48, 0xE8, 0x01, 0x20});
    // The four bytes read low byte first as 2001E848h; without bit 29 that leaves 1E848h, or
    // 125000.
    Columns can;
    ASSERT_TRUE(can.decode(frame));
    EXPECT_STREQ(can.title.rows[0], "<VYLAN Bitrate Change> (1)");
    EXPECT_EQ(can.lines, 4u);
    ASSERT_EQ(can.labels.rowCount, 3u);
    EXPECT_STREQ(can.labels.rows[0], "Numerical setting");
    EXPECT_STREQ(can.values.rows[0], "   125.000 kbit/s");
    EXPECT_STREQ(can.raw.rows[0], "[1E848] 125000");
    EXPECT_STREQ(can.labels.rows[1], "Listen only mode");
    EXPECT_STREQ(can.values.rows[1], "off");

    // The same frame in LIN mode shows bit/s where CAN shows kbit/s, and has no listen-only row.
    Columns lin;
    ASSERT_TRUE(lin.decode(frame, true));
    ASSERT_EQ(lin.labels.rowCount, 1u);
    EXPECT_STREQ(lin.values.rows[0], "    125000 bit/s");

    // 7FFFFFFFh stands for no bitrate at all and is not taken apart into flags and a number.
    Columns unset;
    ASSERT_TRUE(unset.decode(eventFrame(1, {0xFF, 0xFF, 0xFF, 0x7F})));
    ASSERT_EQ(unset.labels.rowCount, 1u);
    EXPECT_STREQ(unset.labels.rows[0], "Bitrate");
    EXPECT_STREQ(unset.values.rows[0], "unset");

    // With eight bytes there are two values: 40000002h holds the table setting, and 0007A120h,
    // 500000, gives the numerical rate in an extra row.
    Columns table;
    ASSERT_TRUE(table.decode(eventFrame(1, {2, 0, 0, 0x40, 0x20, 0xA1, 0x07, 0})));
    ASSERT_EQ(table.labels.rowCount, 4u);
    EXPECT_STREQ(table.labels.rows[0], "Bitrate table setting");
    EXPECT_STREQ(table.values.rows[0], "       500 kbit/s");
    EXPECT_STREQ(table.values.rows[1], "on");
    EXPECT_STREQ(table.labels.rows[3], "Numerical bitrate value");
    EXPECT_STREQ(table.values.rows[3], "   500.000 kbit/s");
    EXPECT_STREQ(table.raw.rows[3], "[0007A120] 500000");
}

TEST(EventDetailTest, ControllerAndExtendedStatus)
{
    // The fourth byte, 3, appears as a counter in the second row and the sixth, 7, in the raw cell
    // of the third.
    Columns status;
    ASSERT_TRUE(status.decode(eventFrame(0, {0, 0x80, 0, 3, 0, 7})));
    EXPECT_STREQ(status.title.rows[0], "<VYLAN Status> (0)");
    EXPECT_STREQ(status.values.rows[0], "Error Passive");
    EXPECT_STREQ(status.values.rows[1], "         3");
    EXPECT_STREQ(status.raw.rows[2], "[07]");

    // Five bytes are one short of a status event. The decode still succeeds with its title, but
    // gives no rows that would show data the frame does not have.
    Columns shortStatus;
    ASSERT_TRUE(shortStatus.decode(eventFrame(0, {0, 0x80, 0, 3, 0})));
    EXPECT_EQ(shortStatus.values.rowCount, 0u);
    EXPECT_STREQ(shortStatus.title.rows[0], "<VYLAN Status> (0)");

    // The raw column ends after 14 rows while labels and values go on to 18, so the columns may
    // differ in length.
    Columns extended;
    ASSERT_TRUE(extended.decode(eventFrame(2, {0x81, 0x00, 5, 9, 0x01})));
    EXPECT_EQ(extended.lines, 18u);
    ASSERT_EQ(extended.values.rowCount, 18u);
    EXPECT_STREQ(extended.labels.rows[3], "Error Counter Reveive");
    EXPECT_STREQ(extended.values.rows[3], "5");
    EXPECT_STREQ(extended.values.rows[5], "bus-off");
    EXPECT_STREQ(extended.values.rows[12], "full");
    EXPECT_STREQ(extended.values.rows[13], "free");
    EXPECT_STREQ(extended.values.rows[14], "no success");
    EXPECT_EQ(extended.raw.rowCount, 14u);
    EXPECT_STREQ(extended.raw.rows[13], "[01] (Status Nuvicore)");

    // An event number without a decoder of its own still succeeds, with a general title and no
    // rows.
    Columns other;
    ASSERT_TRUE(other.decode(eventFrame(7, {1, 2})));
    EXPECT_STREQ(other.title.rows[0], "<VYLAN Event>");
    EXPECT_EQ(other.labels.rowCount, 0u);
}

TEST(EventDetailTest, SmallRowBufferOrTooFewRowsFail)
{
    // The array still has 50 bytes; only the size it is prepared with shrinks. One short buffer,
    // here in the third value row, fails the whole decode.
    Columns small;
    PrepareDetailRowBuffer(small.buffers[0][2], 40);
    EXPECT_FALSE(small.decode(eventFrame(0, {0, 0, 0, 0, 0, 0})));

    // Room is needed in every column: three value rows are refused although labels and raw have
    // their full count.
    Columns few;
    few.values.rowCount = 3;
    EXPECT_FALSE(few.decode(eventFrame(1, {0, 0, 0, 0})));
}

TEST(FrameTimeTest, UnknownHardwareAndSoftwareTimes)
{
    // Fixes the time zone, so that the expected hours do not depend on the machine. tzset makes
    // the C library take up the new value.
    setenv("TZ", "UTC", 1);
    tzset();
    char buffer[128];
    FrameTimeRecord time{};
    EXPECT_STREQ(FormatFrameTime(buffer, time), "??:??:??.???");
    // 5 * 3600 + 61 = 18061 seconds after midnight, which is 05:01:01.
    time.seconds = 3600 * 5 + 61;
    time.milliseconds = 7;
    time.microseconds = 42;
    EXPECT_STREQ(FormatFrameTime(buffer, time), "05:01:01.007");
    // Microseconds appear only with this flag. The record is otherwise unchanged, so the flag
    // alone accounts for the longer text.
    time.flags = 0x8000;
    EXPECT_STREQ(FormatFrameTime(buffer, time), "05:01:01.007.042");
}

}  // namespace
}  // namespace plugins
