// The active plug-in on the receive path: its notices at start, pause, stop
// and clear, Analyze on every received frame with the frame's private
// memory kept in the capture buffer, its trigger marks and static-view keys.
#include "acquisition/acquisition_engine.h"
#include "core/capture_lock.h"
#include "intake_parts.h"
#include "plugin_host_test/analysis_test_plugin.h"
#include "test_net.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

using namespace std::chrono_literals;
using plugins::AnalysisTestPlugin;

// Test plug-ins are loaded from shared objects and attached at two levels. The intake tests call
// SetAnalysis() and feed batches by hand, then compare the plug-in's call counters, the private
// memory stored with the frames, the static-view rows or the log. The engine tests attach through
// SetPlugin() and run the whole receive path, with frame_sender as a second process on the same
// net. In both, the plug-in object has to outlive its attachment, so tests that load several
// detach it at the end of each pass.
constexpr std::uint32_t kMemory = 16;

// A length byte without bit 0x80 makes this a classic frame even in the CAN FD record. The first
// data byte can carry a command to the test plug-in, such as 0xA1 for a start mark.
CMSG_X classic(std::uint32_t id, std::uint8_t first, std::uint64_t ticks)
{
    CMSG_X record{};
    record.id = std::int32_t(id);
    record.len = 8;
    record.data[0] = first;
    record.timestamp = ticks;
    return record;
}

// Frame intake with CAN FD records and hardware time stamps, as an FD net reads them.
class IntakeAnalysisTest : public ::testing::Test, protected IntakeParts {
protected:
    void SetUp() override
    {
        folder = orvek::test::makeScratchFolder("analysis");
        capture.Resize(1000, kMemory);
        ReceiveRoad road;
        road.recordFormat = kRecordCmsgX;
        road.recordSize = sizeof(CMSG_X);
        road.hwTimestampsInUse = road.hwTimestampsAvailable = true;
        road.timestampFrequency = 1000000;
        intake.BeginRun(road, TimeBase{});
        intake.tickCount = [] { return 5000u; };
    }

    // Every stored frame's private memory, row by row.
    std::vector<std::array<std::uint8_t, kMemory>> storedMemory(std::vector<StaticRowInfo>* infos = nullptr)
    {
        // Held over both calls, so the count still fits the buffer when the frames are copied.
        std::lock_guard lock(g_captureLock);
        std::uint32_t count = capture.GetCount();
        std::vector<CapturedFrame> frames(count);
        std::vector<FrameTimeRecord> stored(count);
        std::vector<std::array<std::uint8_t, kMemory>> memory(count);
        if (infos)
            infos->resize(count);
        // The arrays lie back to back, so one pointer serves as a flat block in which row i starts
        // at byte i * 16.
        capture.GetFrames(0, false, frames.data(), stored.data(), memory.data()->data(),
                          infos ? infos->data() : nullptr, count, nullptr);
        return memory;
    }

    std::filesystem::path folder;
};

TEST_F(IntakeAnalysisTest, AnalyzeSeesCanFdFramesOnlyWithItsFlagAndEachFrameKeepsItsPrivateMemory)
{
    // The two plug-ins differ in whether they ask for CAN FD frames; the classic frames must give
    // the same result with both.
    struct Case {
        const char* file;
        unsigned calls;
        unsigned fdCalls;
        const char* fdMemory;  // what GetDisplay shows for the CAN FD frame
    };
    for (const Case& c : {Case{"tp_analysis.so", 3, 0, "none"}, Case{"tp_analysis_fd.so", 4, 1, "pm 200 #2 len 89"}}) {
        SCOPED_TRACE(c.file);
        AnalysisTestPlugin plugin(c.file);
        ASSERT_TRUE(plugin.Loaded()) << plugin.ErrorText();
        {
            std::lock_guard lock(g_captureLock);
            // Both passes use one buffer and one intake. Without the clear and the counter reset,
            // the second pass would find old rows and its numbers would not start at #1.
            capture.Clear();
        }
        intake.ResetFrameCounter();
        intake.SetAnalysis(&plugin.Analysis(), false);
        std::vector<CMSG_X> frames = {classic(0x100, 1, 10), classic(0x200, 2, 20), classic(0x101, 3, 30)};
        frames[1].len = 0x80 | 9;  // CAN FD, 12 bytes, bit-rate switch
        frames[2].len = 0x20 | 8;  // sent by this program: bit 5 is no trigger mark for the plug-in
        feed(frames);
        // A second batch in the same run shows that the first-frame flag belongs to the run and
        // not to each batch.
        std::vector<CMSG_X> more = {classic(0x102, 4, 40)};
        feed(more);
        // Detached before the plug-in object goes out of scope at the end of this pass.
        intake.SetAnalysis(nullptr, false);

        EXPECT_EQ(plugin.Calls(), c.calls);
        EXPECT_EQ(plugin.FdCalls(), c.fdCalls);
        EXPECT_EQ(plugin.MarkBits(), 0u) << "the len byte carries no marks";
        EXPECT_EQ(plugin.FirstFrameCalls(), 1u) << "only the first frame after the start is flagged";
        EXPECT_EQ(plugin.LastContextFlags(), LUMORA_CONTEXT_CELLS | LUMORA_CONTEXT_SCROLLING_VIEW);
        const auto memory = storedMemory();
        // The CAN FD frame is stored even when the plug-in does not see it; it keeps its number
        // too, so 0x101 is #3 in both passes.
        ASSERT_EQ(memory.size(), 4u);
        EXPECT_EQ(plugin.Display(memory[0].data()), "pm 100 #1 len 08");
        // Length 89 is 0x80 | 9: the plug-in gets the CAN FD bit together with the length code.
        EXPECT_EQ(plugin.Display(memory[1].data()), c.fdMemory);
        EXPECT_EQ(plugin.Display(memory[2].data()), "pm 101 #3 len 08");
        EXPECT_EQ(plugin.Display(memory[3].data()), "pm 102 #4 len 08");
    }
}

TEST_F(IntakeAnalysisTest, StaticViewRowsTakeThePluginsKeyAndTimeOut)
{
    AnalysisTestPlugin plugin("tp_analysis.so");
    ASSERT_TRUE(plugin.Loaded()) << plugin.ErrorText();
    capture.SetStaticView(true);
    // Rows are now chosen by the key the plug-in returns instead of the identifier. The expected
    // keys are 0x1000 plus data byte 2, and the time-out is ten times data byte 1.
    capture.SetPluginKeying(true);
    intake.SetAnalysis(&plugin.Analysis(), false);
    std::vector<CMSG_X> frames = {classic(0x100, 0, 10), classic(0x101, 0, 20), classic(0x102, 0, 30)};
    frames[0].data[2] = 5;
    frames[1].data[2] = 5;  // the same key: the same row as 0x100
    frames[1].data[1] = 3;  // 30 ms time-out
    frames[2].data[2] = 6;
    feed(frames);

    EXPECT_EQ(plugin.LastContextFlags() & 3u, LUMORA_CONTEXT_STATIC_VIEW);
    std::vector<StaticRowInfo> infos;
    const auto memory = storedMemory(&infos);
    // Three frames but two keys, 0x1005 and 0x1006, so two rows.
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].rowKey, 0x1005u);
    EXPECT_EQ(infos[0].timeout, 30u);
    EXPECT_EQ(infos[0].entry->time.frameNumber, 2u) << "two frames arrived under the key";
    // The row holds the private memory of 0x101, the latest frame under the key; that of 0x100 has
    // been replaced.
    EXPECT_EQ(plugin.Display(memory[0].data()), "pm 101 #2 len 08");
    EXPECT_EQ(infos[1].rowKey, 0x1006u);
    EXPECT_EQ(infos[1].timeout, 0u);
}

TEST_F(IntakeAnalysisTest, ThePluginsMarksStartATriggerRunAndEndItWhenAskedToEvaluateEveryFrame)
{
    for (const bool endEveryFrame : {true, false}) {
        SCOPED_TRACE(endEveryFrame);
        AnalysisTestPlugin plugin("tp_analysis.so");
        ASSERT_TRUE(plugin.Loaded()) << plugin.ErrorText();
        // Assigned in place, because the intake and the writer refer to this very object. It drops
        // the state the previous pass left behind.
        trigger = processing::CTriggerSettings{};
        trigger.start_can_check = true;  // a start frame that never comes
        // The batch covers 0x100 to 0x10F, so only the plug-in's mark can start the run.
        trigger.startFrame.can_id_from = trigger.startFrame.can_id_to = 0x7FE;
        ASSERT_TRUE(armLogging(folder / (endEveryFrame ? "every_frame.qrmlog" : "end_conditions.qrmlog")));
        // The first pass leaves this set, which would spoil the check for false in the second.
        flags.stopRequested = false;
        intake.SetAnalysis(&plugin.Analysis(), endEveryFrame);

        std::vector<CMSG_X> frames;
        for (std::uint32_t i = 0; i < 16; ++i)
            frames.push_back(classic(0x100 + i, 0, 10 * (i + 1)));
        // Index 3 asks for the start mark and index 9 for the end mark.
        frames[3].data[0] = 0xA1;
        frames[9].data[0] = 0xE1;
        feed(frames);
        intake.SetAnalysis(nullptr, false);
        EXPECT_EQ(flags.stopRequested.load(), endEveryFrame) << "the end mark ends the run";
        // In the second pass nothing has ended the run yet, so logging is stopped here before
        // closeLog() detaches the writer.
        intake.StopLoggingFlags(true);

        const LogContents log = closeLog();
        // From 0x103 to the end mark at 0x109 are 7 frames. When the end mark is not evaluated,
        // logging goes on to 0x10F, which makes 13.
        const std::size_t expected = endEveryFrame ? 7 : 13;
        ASSERT_EQ(log.frames.size(), expected) << log.message;
        EXPECT_EQ(log.frames.front().id, 0x103u);
        EXPECT_EQ(log.frames.front().len, 0x20 | 8) << "start mark";
        EXPECT_EQ(log.frames.back().len, endEveryFrame ? 0x40 | 8 : 8) << "end mark";
    }
}

// Against the driver host: the notices of a run and Analyze on the frames
// another process sends.
class EngineAnalysisTest : public ::testing::Test {
protected:
    void SetUp() override { engine.Settings().programVersion = {1, 10}; }

    // Waits about 30 s at most and succeeds only on the exact count; one frame too many fails at
    // once.
    bool waitForCount(std::uint32_t count)
    {
        for (int i = 0; i < 3000; ++i) {
            {
                // The inner block releases the lock before the sleep, so the receive thread can
                // store frames meanwhile.
                std::lock_guard lock(g_captureLock);
                if (engine.Capture().GetCount() >= count)
                    return engine.Capture().GetCount() == count;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // The receive thread empties the queue when it starts: frames are sent once it reads.
    bool reading()
    {
        for (int i = 0; i < 3000 && !engine.ReceiveThreadReading(); ++i)
            std::this_thread::sleep_for(10ms);
        // Asked again, because the loop also ends when its 3000 tries are used up.
        return engine.ReceiveThreadReading();
    }

    // Declared before the engine that uses it, so it is destroyed after it. The number must match
    // the "42" given to frame_sender.
    TestNet net{42};
    AcquisitionEngine engine{net};
};

TEST_F(EngineAnalysisTest, ARunTellsThePluginItsStagesAndAnalysesEveryFrameItAskedFor)
{
    // The notices are compared as one string, so their order counts as well as their content. The
    // plug-in that wants no analysis still hears of the stages but gets no Analyze call and leaves
    // no memory.
    struct Case {
        const char* file;
        const char* notices;
        unsigned calls;
        const char* rowTen;
    };
    for (const Case& c :
         {Case{"tp_analysis.so", "4/0/0 1/186A0/1 4/0/0 2/186A0/0 1/186A0/0 0/0/0 ", 302, "pm 10A #11 len 08"},
          Case{"tp_analysis_off.so", "4/0/0 1/186A0/0 2/186A0/0 1/186A0/0 0/0/0 ", 0, "none"}}) {
        SCOPED_TRACE(c.file);
        AnalysisTestPlugin plugin(c.file);
        ASSERT_TRUE(plugin.Loaded()) << plugin.ErrorText();
        // Attached before the start, so the plug-in receives the start notices too.
        engine.SetPlugin(&plugin.Analysis());
        ASSERT_TRUE(engine.StartAcquisition(false)) << (net.messages.empty() ? "" : net.messages[0]);
        ASSERT_TRUE(reading());
        const auto sent = orvek::test::runProgram(orvek::test::binPath("frame_sender"), {"42", "300"});
        ASSERT_EQ(sent.exitCode, 0) << sent.err;
        // frame_sender adds one remote and one 29-bit frame to the 300 asked for.
        ASSERT_TRUE(waitForCount(302));
        // The first call pauses, the second resumes; with the stop they account for the last three
        // notices.
        engine.PauseResume();
        engine.PauseResume();
        engine.StopAcquisition();

        EXPECT_EQ(plugin.NotifyLog(), c.notices);
        EXPECT_EQ(plugin.Calls(), c.calls);
        std::array<std::uint8_t, kMemory> memory{};
        CapturedFrame frame{};
        FrameTimeRecord time{};
        std::uint32_t count = 1;
        // Row 10 counts from 0, so it is the eleventh frame: identifier 0x100 + 10 and number #11.
        engine.Capture().GetFrames(10, false, &frame, &time, memory.data(), nullptr, count, nullptr);
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(plugin.Display(memory.data()), c.rowTen);
        engine.SetPlugin(nullptr);
        // Taking the plug-in away also gives up the private memory per frame.
        EXPECT_EQ(engine.Capture().GetPluginMemorySize(), 0u);
    }
}

TEST_F(EngineAnalysisTest, APluginTakenAwayWhileFramesFlowIsNeverCalledAgain)
{
    AnalysisTestPlugin plugin("tp_analysis.so");
    ASSERT_TRUE(plugin.Loaded()) << plugin.ErrorText();
    engine.SetPlugin(&plugin.Analysis());
    ASSERT_TRUE(engine.StartAcquisition(false)) << (net.messages.empty() ? "" : net.messages[0]);
    ASSERT_TRUE(reading());
    // Runs on a thread of its own because runProgram() returns only when the sender has finished,
    // and the plug-in has to go while frames still arrive.
    std::thread sender([] { orvek::test::runProgram(orvek::test::binPath("frame_sender"), {"42", "20000"}); });
    for (int i = 0; i < 3000 && plugin.Calls() == 0; ++i)
        std::this_thread::sleep_for(1ms);
    engine.SetPlugin(nullptr);
    // Read after SetPlugin() returns. An Analyze call still running at that point would raise the
    // counter later and fail the final comparison.
    const unsigned calls = plugin.Calls();
    // Joined before the next ASSERT, which may leave the test: destroying a joinable thread would
    // end the whole process. It also makes sure that 0x600 is sent last.
    sender.join();
    // A last frame after all the others: once it is stored, every frame before it went through intake.
    const auto last = orvek::test::runProgram(orvek::test::binPath("frame_sender"), {"42", "1", "0x600"});
    ASSERT_EQ(last.exitCode, 0) << last.err;
    bool lastStored = false;
    for (int i = 0; i < 3000 && !lastStored; ++i) {
        // The sleep comes before the lock is taken, so the receive thread is not held up while the
        // test waits.
        std::this_thread::sleep_for(10ms);
        std::lock_guard lock(g_captureLock);
        std::uint32_t count = engine.Capture().GetCount();
        std::vector<CapturedFrame> frames(count);
        engine.Capture().GetFrames(0, false, frames.data(), nullptr, nullptr, nullptr, count, nullptr);
        // The first sender uses 0x100 to 0x1FF, 0x7F0 and a 29-bit identifier, so 0x600 can only
        // come from the last one.
        lastStored = std::any_of(frames.begin(), frames.begin() + count,
                                 [](const CapturedFrame& frame) { return frame.id == 0x600; });
    }
    ASSERT_TRUE(lastStored);
    engine.StopAcquisition();
    // Without at least one call before the removal, the equality below would prove nothing.
    EXPECT_GT(calls, 0u);
    EXPECT_EQ(plugin.Calls(), calls);
    EXPECT_EQ(plugin.NotifyLog(), "4/0/0 1/186A0/1 4/0/0 ") << "no notices once it is gone";
}

}  // namespace
