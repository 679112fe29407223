// Frame intake and the trigger over batches as the receive thread hands
// them on: time records, numbers and flags, marks, the cut of a batch at
// the end of a run, the pre-trigger hand-off and the log files it writes.
#include "core/capture_lock.h"
#include "intake_parts.h"
#include "processing/log_records.h"
#include "processing/log_view_store.h"

#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

using namespace std::chrono_literals;

// The fixture's tests feed hand-made record batches straight into the intake and check the time
// records, the capture buffer or the log read back from disk. Setup gives them a buffer, a receive
// road and a clock the test moves by hand. A trigger test sets its conditions first, then arms,
// feeds, and calls closeLog(), which detaches and closes the writer before it reads the file. Two
// plain tests at the end check the timestamp arithmetic alone.
constexpr std::uint64_t kFrequency = 10000000;  // 100 ns ticks

// A batch of timestamped classic frames with identifiers first, first + 1 ...
std::vector<CMSG_T> batch(std::int32_t first, int count, std::uint64_t startTicks = 1000)
{
    std::vector<CMSG_T> frames(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        frames[std::size_t(i)].id = first + i;
        frames[std::size_t(i)].len = 8;
        frames[std::size_t(i)].data[0] = std::uint8_t(i);
        // Ten ticks at 10 MHz put the frames 1 µs apart. Later batches in a test start at a higher
        // tick, so time keeps rising: 990 frames from 1000 end at 10890, and the next batch starts
        // at 20000.
        frames[std::size_t(i)].timestamp = startTicks + std::uint64_t(i) * 10;
    }
    return frames;
}

class FrameIntakeTest : public ::testing::Test, protected IntakeParts {
protected:
    void SetUp() override
    {
        folder = orvek::test::makeScratchFolder("intake");
        // Room for 1000 frames without plug-in memory. The full-buffer test counts on this size.
        capture.Resize(1000, 0);
        road.recordFormat = kRecordCmsgT;
        road.recordSize = sizeof(CMSG_T);
        road.hwTimestampsInUse = road.hwTimestampsAvailable = true;
        road.timestampFrequency = kFrequency;
        // Must agree with kFrequency: 10,000,000 ticks a second are 10 per microsecond.
        road.ticksPerMicrosecond = 10;
        road.highResolutionTimestamps = true;
        TimeBase base;
        base.baseMicroseconds = 1700000000ull * 1000000;
        intake.BeginRun(road, base);
        // The intake reads the test's own counter as its clock, so a time condition runs out only
        // when a test raises tick.
        intake.tickCount = [this] { return tick; };
    }

    ::testing::AssertionResult arm(bool preTriggerFile = false)
    {
        // Arming evaluates the trigger settings as they stand, so a test sets its conditions
        // before this call.
        return armLogging(folder / "trigger.qrmlog", preTriggerFile);
    }

    std::uint32_t stored()
    {
        std::lock_guard lock(g_captureLock);
        return capture.GetCount();
    }

    std::filesystem::path folder;
    ReceiveRoad road;
    std::uint32_t tick = 5000;
};

TEST_F(FrameIntakeTest, StartAndEndConditionsLogExactlyTheFramesBetweenThemAndEndTheRun)
{
    trigger.start_can_check = true;
    trigger.startFrame.can_id_from = trigger.startFrame.can_id_to = 0x105;
    trigger.end_can_check = true;
    trigger.endFrame.can_id_from = trigger.endFrame.can_id_to = 0x10A;
    ASSERT_TRUE(arm());
    auto frames = batch(0x100, 16);
    feed(frames);

    EXPECT_TRUE(flags.stopRequested) << "the run ended by itself";
    EXPECT_FALSE(intake.triggerActive);
    EXPECT_EQ(trigger.state, processing::kTriggerEnded);
    EXPECT_EQ(stored(), 16u) << "the frames after the cut are stored, not logged";
    // The run has ended, yet reception goes on: these 4 frames bring the stored count from 16 to
    // 20 and must not show up in the log.
    auto more = batch(0x100, 4, 5000);
    feed(more);
    EXPECT_EQ(stored(), 20u);

    const LogContents log = closeLog();
    // Both limits are included: 0x105 to 0x10A are six frames.
    ASSERT_EQ(log.frames.size(), 6u);
    for (std::size_t i = 0; i < log.frames.size(); ++i) {
        EXPECT_EQ(log.frames[i].id, 0x105 + i);
        // Numbers count received frames from 1, not logged ones, so 0x105, the sixth frame of the
        // batch, keeps number 6 in the log.
        EXPECT_EQ(log.frames[i].time.frameNumber, 6 + i);
    }
    EXPECT_EQ(log.frames.front().len, 0x20 | 8) << "start mark";
    EXPECT_EQ(log.frames.back().len, 0x40 | 8) << "end mark";
    EXPECT_EQ(log.frames[1].len, 8);
}

TEST_F(FrameIntakeTest, EndFrameCountAndTrailingFramesMarkTheirLastFrame)
{
    // No start condition is set, so counting begins with the first frame: three counted, two
    // trailing, and the other five of the batch stay out of the log.
    trigger.number_check = true;
    trigger.number_value = 3;
    trigger.framestrail_check = true;
    trigger.framestrail_value = 2;
    ASSERT_TRUE(arm());
    auto frames = batch(0x200, 10);
    feed(frames);
    const LogContents log = closeLog();
    ASSERT_EQ(log.frames.size(), 5u) << "three counted frames and two trailing ones";
    // The mask keeps the three mark bits and drops the data length. Index 2 is the third counted
    // frame, index 4 the last trailing one, and both carry the same mark.
    EXPECT_EQ(log.frames[2].len & 0xE0, 0xA0);
    EXPECT_EQ(log.frames[4].len & 0xE0, 0xA0);
    EXPECT_EQ(trigger.state, processing::kTriggerEnded);
}

TEST_F(FrameIntakeTest, EndTimeMarksTheFirstFrameOfTheBatchThatNoticedIt)
{
    trigger.time_check = true;
    trigger.time_value = 100;
    ASSERT_TRUE(arm());
    trigger.triggerTick = tick;  // armed on the test's clock
    auto first = batch(0x300, 3);
    feed(first);
    EXPECT_TRUE(intake.triggerActive);
    // 101 ticks since triggerTick is past the limit of 100, so the test does not depend on what
    // happens at exactly 100.
    tick += 101;
    auto second = batch(0x310, 3, 2000);
    feed(second);
    EXPECT_FALSE(intake.triggerActive);
    const LogContents log = closeLog();
    // The batch that notices the time-out is still logged whole: 3 + 3 frames, with the mark on
    // index 3, the first of the second batch.
    ASSERT_EQ(log.frames.size(), 6u);
    EXPECT_EQ(log.frames[3].len & 0xE0, 0x60);
}

TEST_F(FrameIntakeTest, AFullDisplayBufferKeepsWhatFitsAndEndsTheRun)
{
    // Fed before arming, so these frames take up 990 of the 1000 places without being logged.
    auto fill = batch(0x400, 990);
    feed(fill);
    trigger.buffer_check = true;
    ASSERT_TRUE(arm());
    auto frames = batch(0x500, 20, 20000);
    feed(frames);
    EXPECT_FALSE(intake.triggerActive);
    const LogContents log = closeLog();
    // Only 10 of the 20 frames still fit, so the log ends with 0x500 + 9.
    ASSERT_EQ(log.frames.size(), 10u);
    EXPECT_EQ(log.frames.back().id, 0x509u);
}

TEST_F(FrameIntakeTest, PrecedingFramesGoToThePreTriggerFileEndingWithTheTriggerFrame)
{
    preTrigger.Resize(1000);
    preTrigger.StartThread();
    trigger.start_can_check = true;
    trigger.startFrame.can_id_from = trigger.startFrame.can_id_to = 0x605;
    trigger.preceding_check = true;
    // More than the 25 frames that come before the trigger frame, so none of them is dropped.
    trigger.preceding_value = 1000;
    ASSERT_TRUE(arm(true));
    auto before = batch(0x500, 20);
    feed(before);
    auto frames = batch(0x600, 10, 5000);
    feed(frames);
    EXPECT_TRUE(intake.triggerActive) << "no end condition: logging goes on";
    // Both names are fetched while the log is still open, because closeLog() closes the writer.
    const std::string preTriggerFile = writer.PreTriggerFileName();
    const std::string mainFile = writer.MainFileName();
    const LogContents log = closeLog();
    ASSERT_EQ(log.frames.size(), 5u);
    EXPECT_EQ(log.frames.front().id, 0x605u);
    const LogContents preceding = ReadLog(preTriggerFile);
    // 20 frames of the first batch plus 0x600 to 0x605 make 26. The trigger frame is in both
    // files: last here, first in the main log.
    ASSERT_EQ(preceding.frames.size(), 26u) << preceding.message;
    EXPECT_EQ(preceding.frames.front().id, 0x500u);
    EXPECT_EQ(preceding.frames.back().id, 0x605u);
    EXPECT_EQ(preceding.frames.back().len & 0xE0, 0x20);
    EXPECT_EQ(preceding.frames.back().time.frameNumber, 26u);
    EXPECT_TRUE(preTrigger.Stop(10s));

    // The headers tell the files apart, so that the viewer shows the pair
    // with the trigger frame once.
    const auto markOf = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        file.seekg(processing::log_header::kPreTrigger);
        // get() gives -1 when the file could not be opened or read, so a missing file cannot pass
        // for a mark of 0.
        return file.get();
    };
    EXPECT_EQ(markOf(preTriggerFile), 1);
    EXPECT_EQ(markOf(mainFile), 0);
    processing::CLogViewStore viewer;
    viewer.BeginLoad();
    // The pre-trigger file goes in first, so the rows run on from 0x500 to 0x609.
    for (const std::string& path : {preTriggerFile, mainFile}) {
        bool aborted = false;
        std::string error;
        EXPECT_TRUE(viewer.AddLogFile(path, &aborted, {}, &error)) << error;
    }
    viewer.EndLoad();
    // 26 + 5 records make 30 rows, because the shared trigger frame is shown once.
    ASSERT_EQ(viewer.GetCount(), 30u);
    std::vector<CapturedFrame> shown(30);
    std::vector<FrameTimeRecord> times(30);
    // Goes in as the room in the arrays and comes back as the number of rows copied.
    std::uint32_t count = 30;
    viewer.Lock();
    viewer.GetFrames(0, false, shown.data(), times.data(), nullptr, nullptr, count, nullptr);
    viewer.Unlock();
    ASSERT_EQ(count, 30u);
    EXPECT_EQ(std::count_if(shown.begin(), shown.end(), [](const CapturedFrame& f) { return f.id == 0x605; }), 1);
    EXPECT_EQ(shown.back().id, 0x609u);
}

TEST_F(FrameIntakeTest, CanFdAndRemoteFramesKeepTheirLengthRules)
{
    road.recordFormat = kRecordCmsgX;
    road.recordSize = sizeof(CMSG_X);
    road.fdRecordsInUse = true;
    // Starts the run again, since SetUp() began it with classic records and the record size has
    // changed.
    intake.BeginRun(road, TimeBase{});
    std::vector<CMSG_X> frames(3);
    frames[0].id = 0x100;
    frames[0].len = 0x80 | 0x10 | 0x0F;  // CAN FD, no bit-rate switch, 64 bytes
    // The intake clears this byte in the record, so the value 0xFF has to survive as a time flag.
    frames[0].reserved[1] = 0xFF;
    frames[1].id = 0x101;
    frames[1].len = 0x80 | 0x09;  // CAN FD, 12 bytes
    frames[2].id = 0x102;
    // Bit 0x10 depends on 0x80: with it, as in the first frame, it means no bit-rate switch;
    // without it, as here, a remote frame.
    frames[2].len = 0x20 | 0x10 | 0x05;  // remote frame of another program
    for (int i = 0; i < 3; ++i)
        frames[std::size_t(i)].timestamp = 100 + std::uint64_t(i);
    intake.ProcessReceivedFrames(reinterpret_cast<std::uint8_t*>(frames.data()), 3, times.data());

    // The low bits of the flags hold the length in bytes, 64 for length code 15, while the record,
    // changed in place, keeps only the code.
    EXPECT_EQ(times[0].flags, kTimeHardware | kTimeFd | kTimeFdNoBitrateSwitch | kTimeFdLastReservedFF | 64);
    EXPECT_EQ(frames[0].len, 0x0F);
    EXPECT_EQ(frames[0].reserved[1], 0);
    EXPECT_EQ(times[1].flags, kTimeHardware | kTimeFd | 12);
    EXPECT_EQ(frames[1].len, 0x09);
    EXPECT_EQ(times[2].flags, kTimeHardware | kTimeSent) << "no data, sent by another handle";
    EXPECT_EQ(frames[2].len, 0x10 | 0x05);
    EXPECT_EQ(times[2].frameNumber, 3u);
}

TEST(TimestampDelta, ClampsInsteadOfOverflowing)
{
    // The result is in microseconds: 10 ticks at 10 MHz are 1.
    EXPECT_EQ(TimestampDelta(110, 100, 10000000), 1);
    EXPECT_EQ(TimestampDelta(100, 110, 10000000), -1);
    EXPECT_EQ(TimestampDelta(0xFFFFFFFFFFFFull, 0, 10000000), 0x7FFFFFFF);
    // A plain unsigned subtraction would wrap round to +1 here. The lower limit is -0x7FFFFFFF,
    // the mirror image of the upper one.
    EXPECT_EQ(TimestampDelta(0, 0xFFFFFFFFFFFFFFFFull, 1000000), -0x7FFFFFFF);
    EXPECT_EQ(TimestampDelta(5, 5, 80000000), 0);
}

TEST(TimestampToAbsTime, IntegerAndFloatingPathsAgree)
{
    IntakeParts parts;
    FrameIntake& intake = parts.intake;
    TimeBase base;
    base.timestampBase = 1000;
    base.baseMicroseconds = 1700000000123456ull;
    ReceiveRoad slow;
    slow.timestampFrequency = 1000000;
    slow.ticksPerMicrosecond = 1;
    intake.BeginRun(slow, base);
    processing::LogTimeStamp integer;
    // 2,500,123 µs after the base: 123,456 + 2,500,123 = 2,623,579 µs, which gives 2 s, 623 ms and
    // 579 µs on top of 1700000000 s.
    intake.TimestampToAbsTime(1000 + 2500123, &integer);
    ReceiveRoad fast = slow;
    fast.timestampFrequency = 80000000;
    fast.ticksPerMicrosecond = 80;
    fast.highResolutionTimestamps = true;
    // The same base with 80 ticks per microsecond. The offset is scaled by 80 as well, so both
    // roads must reach the same time.
    intake.BeginRun(fast, base);
    processing::LogTimeStamp floating;
    intake.TimestampToAbsTime(1000 + 2500123ull * 80, &floating);
    EXPECT_EQ(integer, floating);
    EXPECT_EQ(integer.seconds, 1700000002u);
    EXPECT_EQ(integer.milliseconds, 623);
    EXPECT_EQ(integer.microseconds, 579);
}

}  // namespace
