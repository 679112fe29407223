// The acquisition against the driver host: frames that another process
// sends on virtual net 42 are captured, numbered and logged.
#include "acquisition/acquisition_engine.h"
#include "core/capture_lock.h"
#include "processing/log_convert_queue.h"
#include "log_contents.h"
#include "test_net.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"
#include "testsupport/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Handed to the sender process and to TestNet alike; both have to use the same net or no frame
// arrives.
constexpr std::int32_t kNet = 42;

// Sends count frames (plus a remote and a 29-bit frame) from another process.
void sendFrames(int count)
{
    const auto result =
        orvek::test::runProgram(orvek::test::binPath("frame_sender"), {std::to_string(kNet), std::to_string(count)});
    // A fatal assertion leaves only this helper, so the calling test goes on and then fails at its
    // own wait for the frame count.
    ASSERT_EQ(result.exitCode, 0) << result.err;
}

// Without hardware time stamps the receive thread flushes the queue when it
// starts: frames are sent once it reads.
bool reading(const AcquisitionEngine& engine)
{
    // Gives up after 3000 sleeps of 10 ms, about 30 seconds; the flag is read once more for the
    // result.
    for (int i = 0; i < 3000 && !engine.ReceiveThreadReading(); ++i)
        std::this_thread::sleep_for(10ms);
    return engine.ReceiveThreadReading();
}

// Succeeds only on the exact count. An overshoot returns false at once instead of waiting out the
// 30 seconds, so duplicated or leftover frames fail the test quickly.
bool waitForCount(CCaptureBuffer& capture, std::uint32_t count)
{
    for (int i = 0; i < 3000; ++i) {
        {
            // Held for the look at the buffer only and released before the sleep, so that the
            // capture can go on between two polls.
            std::lock_guard lock(g_captureLock);
            if (capture.GetCount() >= count)
                return capture.GetCount() == count;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::vector<FrameTimeRecord> storedTimes(CCaptureBuffer& capture, std::vector<CapturedFrame>* frames = nullptr)
{
    // One lock covers both the count and the copy, so the vectors sized from the count fit what
    // GetFrames delivers.
    std::lock_guard lock(g_captureLock);
    std::uint32_t count = capture.GetCount();
    std::vector<CapturedFrame> stored(count);
    std::vector<FrameTimeRecord> times(count);
    capture.GetFrames(0, false, stored.data(), times.data(), nullptr, nullptr, count, nullptr);
    if (frames)
        *frames = stored;
    return times;
}

class AcquisitionRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = orvek::test::makeScratchFolder("acquisition");
        engine.Settings().programVersion = {1, 10};
    }

    // Ends by arming the trigger, so tests set their start and end conditions before the call. It
    // also switches instantLogging on; tests that should log from the trigger only, or not at all,
    // switch it off again afterwards.
    void logTo(const std::string& name)
    {
        processing::CTriggerSettings& trigger = engine.Trigger();
        trigger.instantLogging = true;
        trigger.output.output_check = true;
        trigger.output.overwrite_check = true;
        trigger.output.filename = (folder / name).string();
        std::string message;
        ASSERT_TRUE(trigger.Arm(&message)) << message;
    }

    std::filesystem::path folder;
    // Declared before the engine, which is constructed with it and, as members are destroyed in
    // reverse order, is also destroyed before it.
    TestNet net{kNet};
    AcquisitionEngine engine{net};
};

// The graph client of the statistics engine, as the bus-load graph is.
struct RecordingGraph final : GraphSampleSink {
    void AddSample(const GraphSampleInput& input) override
    {
        // Samples are added by the engine's poll thread while the test thread asks for the count.
        std::lock_guard guard(lock);
        samples.push_back(input);
    }
    std::size_t count()
    {
        std::lock_guard guard(lock);
        return samples.size();
    }
    std::mutex lock;
    std::vector<GraphSampleInput> samples;
};

TEST_F(AcquisitionRunTest, FramesOfAnotherProcessAreLoggedOnceInOrderNumberedFromOne)
{
    RecordingGraph graph;
    RecordingGraph another;
    ASSERT_TRUE(engine.Statistics().AttachGraph(&graph));
    // Only one graph can be attached at a time. The refused one cannot detach the first either, as
    // the DetachGraph calls below check.
    EXPECT_FALSE(engine.Statistics().AttachGraph(&another));
    logTo("run.qrmlog");
    ASSERT_TRUE(engine.StartAcquisition(false)) << (net.messages.empty() ? "" : net.messages[0]);
    ASSERT_TRUE(engine.ReceiveThreadActive());
    constexpr int kCount = 3000;
    sendFrames(kCount);
    // The sender adds a remote and a 29-bit frame to the 3000, so 3002 have to arrive.
    ASSERT_TRUE(waitForCount(engine.Capture(), kCount + 2))
        << engine.Capture().GetCount() << " frames, lost " << engine.Statistics().LostFrames() << ", errors "
        << engine.Flags().receiveErrorCount << " last " << engine.Flags().lastReceiveError;
    // The poll thread hands the graph samples of the run's rates.
    for (int i = 0; i < 3000 && graph.count() < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(graph.count(), 2u);
    EXPECT_FALSE(engine.Statistics().DetachGraph(&another));
    EXPECT_TRUE(engine.Statistics().DetachGraph(&graph));
    // The first call pauses and the second resumes; the log must show them as the states true and
    // false in that order.
    engine.PauseResume();
    engine.PauseResume();
    engine.StopAcquisition();
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_FALSE(engine.ReceiveThreadActive());
    EXPECT_TRUE(net.messages.empty()) << net.messages[0];
    // The graph is detached and the run stopped by now, so the samples are read without the lock.
    EXPECT_GT(graph.samples.back().nominalKbit, 0);

    const LogContents log = ReadLog(folder / "run.qrmlog");
    // Collected only for the failure message, to show which files the run left in the folder.
    std::string files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.path().filename().string() + " ";
    EXPECT_TRUE(log.readToEnd) << log.message << " in " << files;
    ASSERT_EQ(log.frames.size(), std::size_t(kCount + 2));
    for (int i = 0; i < kCount; ++i) {
        const auto& frame = log.frames[std::size_t(i)];
        ASSERT_EQ(frame.time.frameNumber, std::uint32_t(i + 1));
        int sent = -1;
        // The sender puts its running number into the first data bytes. Comparing it with the
        // index shows that no frame was lost, doubled or moved.
        std::memcpy(&sent, frame.data.data(), sizeof sent);
        ASSERT_EQ(sent, i);
        // The ids repeat after 256 frames: frame 255 has 0x1FF, frame 256 has 0x100 again and
        // frame 300 has 0x12C.
        ASSERT_EQ(frame.id, std::uint32_t(0x100 + i % 0x100));
        // The low bits of the flags hold the count of data bytes, here 8. The sent flag is masked
        // out, so the check does not depend on it.
        ASSERT_EQ(frame.time.flags & ~kTimeSent, kTimeHardware | 8) << "frame " << i;
        if (i > 0) {
            ASSERT_GE(frame.time.delta, 0);
        }
    }
    const auto& remote = log.frames[kCount];
    EXPECT_EQ(remote.id, 0x7F0u);
    EXPECT_EQ(remote.len, kLenRemote | 3) << "a remote frame keeps its code";
    EXPECT_EQ(remote.time.flags & ~kTimeSent, kTimeHardware) << "and carries no data";
    const auto& extended = log.frames[kCount + 1];
    EXPECT_EQ(extended.id, kIdFlag29Bit | 0x1234567u);
    EXPECT_EQ(extended.time.flags & kTimeLengthMask, 2);
    EXPECT_EQ(log.pauseStates, (std::vector<bool>{true, false}));
    EXPECT_NE(std::count(log.otherTypes.begin(), log.otherTypes.end(), processing::kLogRecordStatistics), 0)
        << "bus statistics are logged";
}

// A run with text conversion: the log is converted on the queue's worker
// while it is written, with the run's statistics option, and its text is
// complete once the run has stopped.
TEST_F(AcquisitionRunTest, ALogWithTextConversionIsConvertedWhileItIsWritten)
{
    auto mainQueue = std::make_shared<processing::CLogConvertQueue>(true);
    auto preTriggerQueue = std::make_shared<processing::CLogConvertQueue>(false);
    engine.SetConversionQueues(mainQueue, preTriggerQueue);
    // Set before logTo, because that call arms the trigger with the output options as they are
    // then.
    engine.Trigger().output.convert_check = true;
    logTo("converted.qrmlog");
    ASSERT_TRUE(engine.StartAcquisition(false)) << (net.messages.empty() ? "" : net.messages[0]);
    ASSERT_TRUE(reading(engine));
    sendFrames(500);
    ASSERT_TRUE(waitForCount(engine.Capture(), 502));
    // Has to be checked before the stop: all 502 frames are captured, but the log is still open
    // and the conversion still has to follow it.
    EXPECT_TRUE(mainQueue->IsBusy()) << "converting while the log grows";
    engine.StopAcquisition();
    // The text file is read only after the queue has gone idle, since its last lines may be
    // written after StopAcquisition returns.
    ASSERT_TRUE(orvek::test::waitUntil([&] { return !mainQueue->IsBusy(); }));

    std::ifstream text(folder / "converted.txt", std::ios::binary);
    int frameLines = 0;
    bool statistics = false;
    for (std::string line; std::getline(text, line);) {
        // A line that is neither empty nor begins with a bracket counts as a frame; the comparison
        // adds 0 or 1. Bracketed lines hold other records, such as the statistics looked for next.
        frameLines += !line.empty() && line[0] != '[';
        statistics = statistics || line.rfind("[B1] Stats timestamp:", 0) == 0;
    }
    EXPECT_EQ(frameLines, 502);
    EXPECT_TRUE(statistics);
    EXPECT_FALSE(preTriggerQueue->IsBusy());
    mainQueue->Stop();
}

// Enables changed while a log file is written leave a record of them; with
// no file nothing is written.
TEST_F(AcquisitionRunTest, IdFilterRecordsGoIntoTheRunningLogOnly)
{
    // Four calls are made in this test, but only the two between start and stop may reach the log,
    // hence the count of 2 at the end.
    engine.WriteIdFilterRecord(true);
    logTo("filter.qrmlog");
    ASSERT_TRUE(engine.StartAcquisition(false)) << (net.messages.empty() ? "" : net.messages[0]);
    engine.WriteIdFilterRecord(true);
    engine.WriteIdFilterRecord(false);
    sendFrames(1);  // a run without frames leaves no file
    ASSERT_TRUE(waitForCount(engine.Capture(), 3));
    engine.StopAcquisition();
    engine.WriteIdFilterRecord(true);
    const LogContents log = ReadLog(folder / "filter.qrmlog");
    EXPECT_TRUE(log.readToEnd) << log.message;
    EXPECT_EQ(std::count(log.otherTypes.begin(), log.otherTypes.end(), processing::kLogRecordIdFilter), 2);
}

// Decodes the fixed-size header at the start of a log file and returns its interface fields in the
// form HeaderInterface() uses, so that the two can be compared directly.
processing::TriggerInterfaceCopy headerInterfaceOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(processing::kLogHeaderSize);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const processing::LogFileHeader header = processing::decodeLogFileHeader(bytes.data(), bytes.size());
    return {header.timestampFrequency, header.controllerType, header.controllerClock, header.boardSerial,
            header.singleErrorEnabled != 0};
}

// Frames saved after a run get the interface the run's own log recorded;
// the time-stamp frequency follows the net and the user's setting.
TEST_F(AcquisitionRunTest, HeaderInterfaceOutlivesTheRunAndFollowsTheTimestampSetting)
{
    engine.Settings().singleErrorDiagnostic = true;
    logTo("run.qrmlog");
    ASSERT_TRUE(engine.StartAcquisition(false)) << (net.messages.empty() ? "" : net.messages[0]);
    sendFrames(1);
    ASSERT_TRUE(waitForCount(engine.Capture(), 3));
    engine.StopAcquisition();
    const processing::TriggerInterfaceCopy logged = headerInterfaceOf(folder / "run.qrmlog");
    // Asked after the stop: the engine must still give the values that were written into the log
    // of the finished run.
    EXPECT_EQ(engine.HeaderInterface(), logged);
    EXPECT_NE(logged.controllerType, 255);
    EXPECT_NE(logged.controllerClock, 0u);
    EXPECT_TRUE(logged.singleErrorEnabled);
    ASSERT_TRUE(net.State().hwTimestampsInUse);
    EXPECT_EQ(logged.timestampFrequency, net.State().timestampFrequency);

    // The second run writes no log and uses a net without hardware time stamps, which leaves the
    // user's setting alone to decide the frequency below.
    engine.Trigger().instantLogging = false;
    net.hardwareTimestamps = false;
    ASSERT_TRUE(engine.StartAcquisition(false));
    engine.StopAcquisition();
    // On such a net the setting true gives a frequency of 0, and false gives the largest 64-bit
    // value.
    for (const auto& [setting, frequency] : {std::pair{true, std::uint64_t{0}}, std::pair{false, ~std::uint64_t{0}}}) {
        engine.Settings().hardwareTimestampSetting = setting;
        EXPECT_EQ(engine.HeaderInterface().timestampFrequency, frequency) << setting;
    }
}

TEST_F(AcquisitionRunTest, ATriggerRunLogsFromTheStartFrameToTheEndFrameAndEndsByItself)
{
    processing::CTriggerSettings& trigger = engine.Trigger();
    trigger.triggerMode = true;
    trigger.start_can_check = true;
    // From and to are equal, so the range holds a single id. The sender's ids count up from 0x100,
    // which puts the start at the sixth frame and the end at the eleventh.
    trigger.startFrame.can_id_from = trigger.startFrame.can_id_to = 0x105;
    trigger.end_can_check = true;
    trigger.endFrame.can_id_from = trigger.endFrame.can_id_to = 0x10A;
    logTo("trigger.qrmlog");
    trigger.instantLogging = false;
    ASSERT_TRUE(engine.StartAcquisition(false));
    sendFrames(300);
    // No stop is requested here; the receive thread has to finish through the end frame. The loop
    // only bounds the wait to about 30 seconds.
    for (int i = 0; i < 3000 && engine.ReceiveThreadActive(); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(engine.ReceiveThreadActive())
        << "the run ended by itself; stored " << engine.Capture().GetCount() << ", next number "
        << engine.Intake().FrameCounter() << ", state " << engine.Intake().triggerState << ", lost "
        << engine.Statistics().LostFrames() << ", errors " << engine.Flags().receiveErrorCount;
    EXPECT_EQ(engine.Intake().triggerState, processing::kTriggerEnded);
    engine.StopAcquisition();

    const LogContents log = ReadLog(folder / "trigger.qrmlog");
    // Ids 0x105 to 0x10A make six frames, both ends included. The 300 frames sent bring 0x105
    // round a second time, which must not be logged.
    ASSERT_EQ(log.frames.size(), 6u) << log.message;
    for (std::size_t i = 0; i < log.frames.size(); ++i)
        EXPECT_EQ(log.frames[i].id, 0x105 + i);
    // The top bits of the length byte carry the trigger marks, 0x20 for the start and 0x40 for the
    // end frame, above the data length of 8.
    EXPECT_EQ(log.frames.front().len, 0x20 | 8);
    EXPECT_EQ(log.frames.back().len, 0x40 | 8);
    // Numbers count the received frames and not the logged ones, so the first logged frame keeps
    // number 6.
    EXPECT_EQ(log.frames.front().time.frameNumber, 6u);
}

TEST_F(AcquisitionRunTest, PrecedingFrameCountsAreClampedAndGrowTheBackBuffer)
{
    struct Case {
        std::int32_t preceding;
        std::uint32_t capacity;
        std::int32_t writtenBack;
    };
    // A count of 500 is kept but gets the smallest capacity of 1000, -1 is replaced by 1000, ten
    // million is cut to five million, and 200000 is taken as it is.
    const Case cases[] = {{500, 1000, 500}, {-1, 1000, 1000}, {10000000, 5000000, 5000000}, {200000, 200000, 200000}};
    for (const auto& c : cases) {
        processing::CTriggerSettings& trigger = engine.Trigger();
        // The engine is shared by all cases, so each starts from default settings. The reference
        // still names the engine's own object, which is how the value written back is seen below.
        trigger = processing::CTriggerSettings{};
        trigger.triggerMode = true;
        trigger.start_can_check = true;
        trigger.startFrame.can_id_from = 0x7FF;
        trigger.preceding_check = true;
        trigger.preceding_value = c.preceding;
        engine.Settings().backBufferFrames = 100000;
        logTo("preceding.qrmlog");
        trigger.instantLogging = false;
        ASSERT_TRUE(engine.StartAcquisition(false)) << c.preceding;
        EXPECT_EQ(engine.PreTrigger().Capacity(), c.capacity) << c.preceding;
        EXPECT_EQ(trigger.preceding_value, c.writtenBack) << c.preceding;
        // The back buffer grows but does not shrink: 1000 leaves it at 100000, while 200000 raises
        // it to 200000. The capture buffer must follow that size.
        EXPECT_EQ(engine.Settings().backBufferFrames, std::max<std::uint32_t>(100000, c.capacity)) << c.preceding;
        EXPECT_EQ(engine.Capture().GetCapacity(), engine.Settings().backBufferFrames) << c.preceding;
        engine.StopAcquisition();
    }
}

TEST(StatisticsEngine, SnapshotTotalsAgreeWithItsCountersWhileAnotherHandleSends)
{
    TestNet net{kNet};
    ASSERT_TRUE(net.OpenNet(false));
    const net::OpenNetState& state = net.State();
    CStatisticsEngine statistics{net.vylan};
    CStatisticsEngine::NetFacts facts;
    facts.netOpen = state.rxOpen;
    facts.features = state.ifStatus.features;
    facts.infoFeatures = state.ifInfo.features;
    facts.hwTimestamps = state.hwTimestampsAvailable;
    facts.timestampFrequency = state.timestampFrequency;
    ASSERT_TRUE(statistics.Start(kNet, facts));
    EXPECT_TRUE(statistics.Online());
    EXPECT_EQ(statistics.ControllerType(), 6);
    // Comes before polling and sending, so the totals checked below start from the reset, which
    // also sets the begin time.
    statistics.ResetDriverStatistics();
    statistics.StartPolling();
    sendFrames(1000);
    processing::StatisticsSnapshot snapshot;
    for (int i = 0; i < 300; ++i) {
        statistics.GetSnapshot(&snapshot);
        // Both conditions are needed, because the totals may be complete in a snapshot whose rate
        // is still zero. The wait ends after about 30 seconds.
        if (snapshot.totalFrames >= 1002 && snapshot.framesPerSecond > 0)
            break;
        std::this_thread::sleep_for(100ms);
    }
    // Widening the first term makes the whole sum 64-bit, since the additions run from left to
    // right.
    const std::uint64_t sum = std::uint64_t(snapshot.rxStdData) + snapshot.rxStdRtr + snapshot.rxExtData +
                              snapshot.rxExtRtr + snapshot.txStdData + snapshot.txStdRtr + snapshot.txExtData +
                              snapshot.txExtRtr;
    EXPECT_EQ(snapshot.totalFrames, sum);
    EXPECT_GE(snapshot.totalFrames, 1002u);
    // Received and transmitted counts are added, so the check holds whichever direction the driver
    // counts the other handle's frames under.
    EXPECT_GE(snapshot.rxExtData + snapshot.txExtData, 1u) << "the 29-bit frame";
    EXPECT_GE(snapshot.rxStdRtr + snapshot.txStdRtr, 1u) << "the remote frame";
    EXPECT_NE(snapshot.lastPollTime, 0u);
    EXPECT_NE(snapshot.beginTime, 0u) << "set by the reset";
    EXPECT_GT(snapshot.framesPerSecond, 0);
    EXPECT_LE(snapshot.busLoad, 100);
    EXPECT_LE(snapshot.peakBusLoad, 100);
    statistics.Close();
    EXPECT_FALSE(statistics.Online());
    EXPECT_TRUE(statistics.Stop(10s));
    net.CloseNet();
}

TEST_F(AcquisitionRunTest, ClearStartsTheNumberingAgainAndStopEndsTheThread)
{
    ASSERT_TRUE(engine.StartAcquisition(false));
    sendFrames(10);
    ASSERT_TRUE(waitForCount(engine.Capture(), 12));
    engine.ClearFrames();
    sendFrames(5);
    // Five frames plus the two extra ones. Had the clear left the 12 old frames in place,
    // waitForCount would see more than 7 and fail at once.
    ASSERT_TRUE(waitForCount(engine.Capture(), 7));
    std::vector<CapturedFrame> frames;
    const auto times = storedTimes(engine.Capture(), &frames);
    // The first frame after the clear must have number 1 again, not 13.
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(times[i].frameNumber, i + 1);
    EXPECT_TRUE(engine.StopReception(10s)) << "closing the handle ends the blocked read";
    EXPECT_FALSE(engine.ReceiveThreadActive());
    engine.StopAcquisition();
}

TEST_F(AcquisitionRunTest, SoftwareTimesNumberEveryFrameOfABatch)
{
    // Has to be set before the start, which opens the net with it.
    net.hardwareTimestamps = false;
    ASSERT_TRUE(engine.StartAcquisition(false));
    ASSERT_TRUE(reading(engine));
    sendFrames(2000);
    ASSERT_TRUE(waitForCount(engine.Capture(), 2002));
    const auto times = storedTimes(engine.Capture());
    for (std::size_t i = 0; i < times.size(); ++i) {
        ASSERT_EQ(times[i].frameNumber, i + 1);
        ASSERT_EQ(times[i].flags & kTimeHardware, 0);
    }
    engine.StopAcquisition();
}

TEST_F(AcquisitionRunTest, AFailedLoggingStartLeavesEverythingClosed)
{
    // Arming accepts the path even though the folder does not exist; the failure shows only when
    // the start tries to open the log.
    logTo("no such folder/run.qrmlog");
    EXPECT_FALSE(engine.StartAcquisition(false));
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_FALSE(engine.ReceiveThreadActive());
    // The failed start must leave neither handle open, the statistics offline and no writer
    // behind.
    EXPECT_FALSE(net.State().rxOpen);
    EXPECT_FALSE(net.State().txOpen);
    EXPECT_FALSE(engine.Statistics().Online());
    EXPECT_EQ(engine.Writer(), nullptr);
    ASSERT_EQ(net.messages.size(), 1u);
    // Only the beginning of the message is compared, because the reason that follows it can vary.
    EXPECT_EQ(net.messages[0].rfind("Cannot start file logging: ", 0), 0u) << net.messages[0];

    // The remote form reports the reason as text.
    logTo("no such folder/run.qrmlog");
    EXPECT_FALSE(engine.StartAcquisition(true));
    EXPECT_EQ(net.remoteErrors.size(), 1u);
}

}  // namespace
