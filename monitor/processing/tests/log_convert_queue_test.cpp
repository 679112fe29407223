// The background conversion queues with the real log-file writer: logs are
// converted on the queues' workers while they are written.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "known_log.h"
#include "processing/log_convert_queue.h"
#include "processing/log_writer.h"
#include "processing/saved_frame_line.h"
#include "processing/trigger_settings.h"
#include "testsupport/test_folders.h"

namespace processing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// isLog and state are handed to the parser with each line and keep their values in between, so a
// file has to be parsed in order from its start with fresh ones. A file that cannot be opened
// gives 0 rather than an error.
int frameLines(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    bool isLog = false;
    int state = 0;
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += ParseSavedFrameLine(line, &isLog, &state, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    return count;
}

// The frame lines a conversion has written so far: its text stays under a
// temporary name beside the final one until the conversion is complete.
int frameLinesInProgress(const fs::path& text)
{
    // The first name that fits is counted. While there is none the result is 0, so a caller can
    // start polling before the conversion has created its file.
    const std::string prefix = text.filename().string() + ".";
    for (const auto& entry : fs::directory_iterator(text.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.ends_with(".tmp"))
            return frameLines(entry.path());
    }
    return 0;
}

// Polls every 10 ms and gives up after 60 s, so a stuck conversion fails the test instead of
// hanging it. The steady clock keeps the limit unaffected by changes of the system time.
bool waitUntilIdle(const CLogConvertQueue& queue)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (queue.IsBusy()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class LogConvertQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::useUtc();
        folder_ = orvek::test::makeScratchFolder();
        LogToTextOptions defaults;
        defaults.followPause = 20ms;
        mainQueue_.SetConversionDefaults(defaults);
        preQueue_.SetConversionDefaults(defaults);
    }
    // Runs even after a failed ASSERT in the test body. A writer is local to its test and
    // therefore already destroyed here, before the queues it points to are stopped.
    void TearDown() override
    {
        mainQueue_.Stop();
        preQueue_.Stop();
    }

    std::unique_ptr<CLogFileWriter> makeWriter()
    {
        return std::make_unique<CLogFileWriter>(&mainQueue_, &preQueue_, &trigger_);
    }

    LogWriterSettings settingsFor(const std::string& name) const
    {
        LogWriterSettings settings;
        settings.path = (folder_ / name).string();
        settings.convert = true;
        settings.overwrite = true;
        settings.runInfo.programVersion = {8, 73};
        return settings;
    }

    // Writes count classic frames in batches of 100, pausing between them
    // so that the conversion catches up with the writer.
    static void writeFrames(CLogFileWriter& writer, std::uint32_t count, bool toPreTrigger)
    {
        std::vector<CapturedFrame> frames(100);
        std::vector<FrameTimeRecord> times(100);
        std::vector<std::uint8_t> out(kOutputBytesPerFrame * 100);
        for (std::uint32_t done = 0; done < count; done += 100) {
            const std::uint32_t n = std::min(100u, count - done);
            for (std::uint32_t i = 0; i < n; ++i) {
                frames[i] = CapturedFrame{};
                // Wraps to stay within 11 bits: frame index 2048 gets identifier 0 again. The
                // frame number below starts at 1 in each call.
                frames[i].id = (done + i) % 2048;
                frames[i].len = 8;
                times[i] = {1700000000, static_cast<std::uint16_t>(i), 0, 8, 0, 10, done + i + 1};
            }
            // A fatal assertion returns from this helper only, so the calling test runs on to its
            // own checks.
            ASSERT_TRUE(writer.WriteFrames(frames.data(), FrameRecordMode::OwnTime, sizeof(CapturedFrame), out.data(),
                                           out.size(), 0, times.data(), n, toPreTrigger));
            std::this_thread::sleep_for(2ms);
        }
    }

    fs::path folder_;
    CTriggerSettings trigger_;
    CLogConvertQueue mainQueue_{true};
    CLogConvertQueue preQueue_{false};
};

TEST_F(LogConvertQueueTest, SplitAndPreTriggerFilesAreConvertedWhileTheyAreWritten)
{
    auto writer = makeWriter();
    LogWriterSettings settings = settingsFor("run.qrmlog");
    settings.preTrigger = true;
    settings.splitFrames = 1000;
    ASSERT_TRUE(writer->Open(settings));
    // Two threads feed one writer, each with its own buffers. No ASSERT may stand between here and
    // join(): returning with the thread still joinable would end the process.
    std::thread preTriggerWriter([&] { writeFrames(*writer, 300, true); });
    writeFrames(*writer, 2500, false);
    preTriggerWriter.join();
    ASSERT_TRUE(writer->Close(false));

    ASSERT_TRUE(waitUntilIdle(mainQueue_));
    ASSERT_TRUE(waitUntilIdle(preQueue_));
    // With a split every 1000 frames, 2500 frames give files of 1000, 1000 and 500. The 300
    // pre-trigger frames are counted apart and stay in one file.
    EXPECT_EQ(frameLines(folder_ / "run-00000.txt"), 1000);
    EXPECT_EQ(frameLines(folder_ / "run-00001.txt"), 1000);
    EXPECT_EQ(frameLines(folder_ / "run-00002.txt"), 500);
    EXPECT_EQ(frameLines(folder_ / "run-pretrig-00000.txt"), 300);
    EXPECT_FALSE(fs::exists(folder_ / "run-00000 (2).txt"));
    EXPECT_EQ(mainQueue_.GetPendingCount(), 0);
}

TEST_F(LogConvertQueueTest, ReopenedFileIsConvertedAgainFromItsStart)
{
    auto writer = makeWriter();
    LogWriterSettings settings = settingsFor("again.qrmlog");
    ASSERT_TRUE(writer->Open(settings));
    writeFrames(*writer, 300, false);
    const fs::path text = folder_ / "again.txt";
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Waits until part of the first 300 frames is converted, so that the notification below meets
    // a conversion in progress.
    while (frameLinesInProgress(text) < 100 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_GE(frameLinesInProgress(text), 100);
    EXPECT_FALSE(fs::exists(text)) << "no text under its name before it is complete";

    // Reports the file as opened again while the writer still has it open. The conversion must
    // start over and end with 300 + 200 = 500 lines, the earlier ones neither missing nor doubled.
    mainQueue_.Notify(writer->MainFileName(), "", LogFileState::Opened);
    writeFrames(*writer, 200, false);
    ASSERT_TRUE(writer->Close(false));

    ASSERT_TRUE(waitUntilIdle(mainQueue_));
    EXPECT_EQ(frameLines(text), 500);
    EXPECT_FALSE(fs::exists(folder_ / "again (2).txt"));
}

TEST_F(LogConvertQueueTest, DiscardedFilesAreNotConvertedAndNamesGoInOrder)
{
    // These logs are written without queues attached, so the queue learns of them only from the
    // Notify calls below.
    for (const char* name : {"b", "a", "c"})
        test::writeKnownLog(folder_ / (std::string(name) + ".qrmlog"));
    const auto path = [this](const char* name) { return (folder_ / (std::string(name) + ".qrmlog")).string(); };
    for (const char* name : {"b", "a", "c"})
        mainQueue_.Notify(path(name), "", LogFileState::Opened);
    mainQueue_.Notify(path("c"), "", LogFileState::Discarded);
    for (const char* name : {"b", "a"})
        mainQueue_.Notify(path(name), "", LogFileState::Finished);
    EXPECT_EQ(mainQueue_.GetPendingCount(), 0);  // not running yet

    mainQueue_.StartThread();
    ASSERT_TRUE(waitUntilIdle(mainQueue_));
    // 14 is the number of entries in knownFrames(); the log's other records add no frame lines.
    EXPECT_EQ(frameLines(folder_ / "a.txt"), 14);
    EXPECT_EQ(frameLines(folder_ / "b.txt"), 14);
    EXPECT_FALSE(fs::exists(folder_ / "c.txt"));
    // a is converted first although b was notified first. Equal times are accepted because both
    // texts may fall within one tick of the file system's clock.
    EXPECT_LE(fs::last_write_time(folder_ / "a.txt"), fs::last_write_time(folder_ / "b.txt"));
}

}  // namespace
}  // namespace processing
