// The scrolling view: a ring of the newest frames.

#include "core/capture_buffer.h"
#include "core/capture_lock.h"

#include "capture_test_frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace captest;

constexpr int64_t kStart = 1'700'000'000'000'000;  // microseconds since 1970

// Inserts frames numbered first..first+count-1 the way intake does: one batch
// of CMSG_T with their own time records, under the capture lock.
void InsertNumbered(CCaptureBuffer& buffer, uint32_t first, uint32_t count)
{
    std::vector<CMSG_T> records;
    std::vector<FrameTimeRecord> times;
    for (uint32_t number = first; number < first + count; ++number) {
        // The modulo keeps the identifier within 11 bits, and the data byte is the number modulo
        // 256. Frame 1500 has identifier 1500 and first byte 220.
        records.push_back(Classic(number % 2048, 8, static_cast<uint8_t>(number)));
        times.push_back(HardwareTime(kStart + number * 100, number, 8));
    }
    std::lock_guard lock(g_captureLock);
    buffer.InsertFramesEx(kRecordCmsgT, sizeof(CMSG_T), reinterpret_cast<const uint8_t*>(records.data()), times.data(),
                          nullptr, nullptr, count);
}

// count goes in as the number of rows wanted and comes out as the number delivered. The result is
// cut to that size, so it is empty when firstRow lies past the end.
std::vector<FrameTimeRecord> ReadTimes(CCaptureBuffer& buffer, uint32_t firstRow, uint32_t& count)
{
    std::vector<FrameTimeRecord> times(count);
    std::vector<CapturedFrame> frames(count);
    buffer.GetFrames(firstRow, false, frames.data(), times.data(), nullptr, nullptr, count, nullptr);
    times.resize(count);
    return times;
}

TEST(CaptureRing, OverflowKeepsTheNewestFramesInOrder)
{
    CCaptureBuffer buffer;
    ASSERT_TRUE(buffer.Resize(1000, 0));
    // Five batches bring frames 1 to 1500. The fourth, 901 to 1200, passes the capacity of 1000 in
    // its middle, so a wrap inside a batch is covered too.
    for (uint32_t first = 1; first <= 1500; first += 300)
        InsertNumbered(buffer, first, 300);
    ASSERT_EQ(buffer.GetCount(), 1000u);

    uint32_t count = 1000;
    std::vector<CapturedFrame> frames(count);
    std::vector<FrameTimeRecord> times(count);
    buffer.GetFrames(0, false, frames.data(), times.data(), nullptr, nullptr, count, nullptr);
    ASSERT_EQ(count, 1000u);
    for (uint32_t row = 0; row < count; ++row) {
        // 1500 frames less 1000 rows leaves 500 dropped, so row 0 holds frame 501.
        const uint32_t number = 501 + row;
        ASSERT_EQ(times[row].frameNumber, number) << "row " << row;
        EXPECT_EQ(frames[row].id, number % 2048);
        EXPECT_EQ(frames[row].data[0], static_cast<uint8_t>(number));
        EXPECT_EQ(frames[row].data[8], 0) << "beyond the stored 16 bytes comes nothing";
    }

    struct Window {
        uint32_t first, wanted, delivered, firstNumber;
    };
    // Row 990 has only 10 rows left of the 50 wanted and starts at 501 + 990 = 1491. Row 1000 is
    // just past the end and delivers nothing.
    for (const Window& w : {Window{990, 50, 10, 1491}, Window{1000, 5, 0, 0}, Window{0, 3, 3, 501}}) {
        uint32_t n = w.wanted;
        const auto part = ReadTimes(buffer, w.first, n);
        EXPECT_EQ(n, w.delivered) << "first row " << w.first;
        if (n > 0) {
            EXPECT_EQ(part[0].frameNumber, w.firstNumber);
        }
    }
}

TEST(CaptureRing, BatchWithoutHardwareTimeCarriesConsecutiveNumbers)
{
    CCaptureBuffer buffer;
    ASSERT_TRUE(buffer.Resize(1000, 0));
    // The intake's time-record array: entry 0 is the batch record, every
    // entry carries its frame's flags.
    std::vector<FrameTimeRecord> batch(5);
    // The number starts two below the top of 32 bits, so it runs over within the batch.
    batch[0] = SoftwareTime(1'700'000'000'123, 0xFFFFFFFE, 0);
    batch[0].delta = 40;
    std::vector<CMSG> records(5);
    for (uint16_t i = 0; i < 5; ++i) {
        records[i].id = 0x100 + i;
        records[i].len = static_cast<uint8_t>(i);
        batch[i].flags = i | (i == 3 ? kTimeSent : 0);
    }
    {
        std::lock_guard lock(g_captureLock);
        // Split the batch in two as intake does around a trigger.
        buffer.InsertFrames(records.data(), batch[0], batch.data(), nullptr, nullptr, 2);
        // The same batch record is passed again on purpose: the first call has moved its frame
        // number on, and the second part continues from there. A copy taken before the first call
        // would number these frames from the start again.
        buffer.InsertFrames(records.data() + 2, batch[0], batch.data() + 2, nullptr, nullptr, 3);
    }
    uint32_t count = 5;
    const auto times = ReadTimes(buffer, 0, count);
    ASSERT_EQ(count, 5u);
    // After 0xFFFFFFFF the count goes on with 1, so 0 is never given to a frame here.
    const uint32_t numbers[] = {0xFFFFFFFE, 0xFFFFFFFF, 1, 2, 3};
    for (uint16_t i = 0; i < 5; ++i) {
        EXPECT_EQ(times[i].frameNumber, numbers[i]) << "frame " << i;
        // The delta belongs to the first frame of the whole batch. Frame 2 opens the second call
        // and must still get -1, so the delta may not be repeated for each call.
        EXPECT_EQ(times[i].delta, i == 0 ? 40 : -1);
        // The batch time of 1'700'000'000'123 milliseconds is split into whole seconds and a
        // remainder of 123.
        EXPECT_EQ(times[i].seconds, 1'700'000'000);
        EXPECT_EQ(times[i].milliseconds, 123);
        EXPECT_EQ(times[i].flags, i | (i == 3 ? kTimeSent : 0));
    }
    // The last frame took number 3, so the record is left holding 4, the number for the next
    // frame.
    EXPECT_EQ(batch[0].frameNumber, 4u);
}

TEST(CaptureRing, PluginMemoryTravelsWithItsFrame)
{
    CCaptureBuffer buffer;
    ASSERT_TRUE(buffer.Resize(3, 4));
    std::vector<CMSG_T> records(5, Classic(0x10, 1));
    std::vector<FrameTimeRecord> times(5, HardwareTime(kStart, 1, 1));
    std::vector<uint8_t> memory(5 * 4);
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<uint8_t>(i);
    buffer.InsertFramesEx(kRecordCmsgT, sizeof(CMSG_T), reinterpret_cast<const uint8_t*>(records.data()), times.data(),
                          memory.data(), nullptr, 5);
    uint32_t count = 3;
    std::vector<uint8_t> out(3 * 4);
    // Null arrays are allowed for the parts a caller does not want; here only the plug-in memory
    // is copied.
    buffer.GetFrames(0, false, nullptr, nullptr, out.data(), nullptr, count, nullptr);
    ASSERT_EQ(count, 3u);
    // Five frames with 4 bytes each fill bytes 0 to 19. The ring of 3 drops the first two frames,
    // so bytes 8 to 19 remain.
    EXPECT_EQ(out, std::vector<uint8_t>(memory.begin() + 8, memory.end()));
}

TEST(CaptureRing, BookmarkMarksAreFoundInEitherDirection)
{
    CCaptureBuffer buffer;
    ASSERT_TRUE(buffer.Resize(1000, 0));
    InsertNumbered(buffer, 1, 10);
    EXPECT_EQ(buffer.FindNextMark(-1, true, true, nullptr, nullptr), -1) << "no mark at all";

    FrameHeader header{};
    FrameTimeRecord time{};
    // Rows count from 0 and frame numbers from 1, so row 6 is frame 7. The return value is the new
    // state of the mark: true here, false when the second toggle removes it.
    EXPECT_TRUE(buffer.ToggleMark(6, &header, &time));
    EXPECT_EQ(header.attributes & kAttributeBookmark, kAttributeBookmark);
    EXPECT_EQ(time.frameNumber, 7u);
    EXPECT_FALSE(buffer.ToggleMark(10, nullptr, nullptr)) << "beyond the rows";

    struct Case {
        int32_t start;
        bool forward, wrap;
        int32_t found;
    };
    // The search begins beside the start row, not on it: from 6 forward nothing is found unless
    // wrapping leads back to 6. A start of -1 means before the first row going forward and after
    // the last going backward, so both find 6 without wrapping.
    const Case cases[] = {
        {-1, true, false, 6}, {-1, false, false, 6}, {2, true, false, 6},   {6, true, false, -1}, {6, true, true, 6},
        {8, true, true, 6},   {8, false, false, 6},  {3, false, false, -1}, {3, false, true, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(buffer.FindNextMark(c.start, c.forward, c.wrap, nullptr, nullptr), c.found)
            << "start " << c.start << " forward " << c.forward << " wrap " << c.wrap;
    }
    uint32_t count = 1;
    CapturedFrame frame{};
    buffer.GetFrames(6, false, &frame, nullptr, nullptr, nullptr, count, nullptr);
    EXPECT_EQ(frame.attributes, kAttributeBookmark);

    EXPECT_FALSE(buffer.ToggleMark(6, nullptr, nullptr));
    EXPECT_EQ(buffer.FindNextMark(-1, true, true, nullptr, nullptr), -1);
}

TEST(CaptureRing, FramesAvailableIsPostedOnceUntilTheListTakesIt)
{
    CCaptureBuffer buffer;
    std::vector<uint32_t> posted;
    const PostMessageFn window = [&](uint32_t message, uintptr_t wParam, intptr_t lParam) {
        EXPECT_EQ(wParam, 0u);
        EXPECT_EQ(lParam, 0);
        posted.push_back(message);
    };
    buffer.PostFramesAvailable(window);
    // The first message has not been taken yet, so this call must post nothing. Otherwise a busy
    // bus could fill the window's queue with the same message.
    buffer.PostFramesAvailable(window);
    EXPECT_EQ(posted, std::vector<uint32_t>{WM_FRAMES_AVAILABLE});
    EXPECT_TRUE(buffer.IsFramesAvailablePosted());
    buffer.ClearFramesAvailablePosted();
    buffer.PostFramesAvailable(window);
    EXPECT_EQ(posted.size(), 2u);
}

TEST(CaptureRing, KindWordFollowsViewAndPayloadMode)
{
    CCaptureBuffer buffer;
    ASSERT_TRUE(buffer.Resize(100, 0));
    EXPECT_EQ(buffer.GetKind(), 1u);
    buffer.SetMode(true, false);
    // 25 is 1 + 8 + 16. Switching to the static view with the payload mode still on gives 10,
    // which is 2 + 8, so the mode outlives the switch and only the bits tied to the view change.
    EXPECT_EQ(buffer.GetKind(), 25u);
    ASSERT_TRUE(buffer.SetStaticView(true));
    EXPECT_EQ(buffer.GetKind(), 10u);
    buffer.SetMode(false, false);
    EXPECT_EQ(buffer.GetKind(), 2u);
}

TEST(CaptureRing, ClearEmptiesAndStartsAgain)
{
    CCaptureBuffer buffer;
    ASSERT_TRUE(buffer.Resize(10, 0));
    // 25 frames in a ring of 10 make it wrap, so Clear has to reset a start position that is in
    // use. One left over would show as wrong rows in the second filling.
    InsertNumbered(buffer, 1, 25);
    // The mark must go with its row; the search after Clear would otherwise still find it.
    buffer.ToggleMark(0, nullptr, nullptr);
    buffer.Clear();
    EXPECT_EQ(buffer.GetCount(), 0u);
    EXPECT_EQ(buffer.FindNextMark(-1, true, true, nullptr, nullptr), -1);
    InsertNumbered(buffer, 100, 3);
    uint32_t count = 10;
    const auto times = ReadTimes(buffer, 0, count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(times[0].frameNumber, 100u);
}

}  // namespace
