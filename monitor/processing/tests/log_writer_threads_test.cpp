// Frame intake writes the main file while the pre-trigger writer thread
// fills the pre-trigger file: both files come out whole.
#include <gtest/gtest.h>

#include <thread>

#include "log_test_files.h"
#include "processing/log_writer.h"
#include "testsupport/test_folders.h"
#include "vylan/vylan.h"

namespace processing {
namespace {

// Both threads run this with buffers of their own, so the writer is the one object they share.
// Frame numbers run on from 1 across batches, 50 batches giving 1 to 5000, which lets the reader
// notice a lost or swapped frame. A failed ASSERT returns from this helper alone, so the test
// still reaches its join.
void writeNumbered(CLogFileWriter& writer, bool toPreTrigger, std::uint32_t batches)
{
    std::vector<CMSG_T> frames(100);
    std::vector<FrameTimeRecord> times(100);
    std::vector<std::uint8_t> out(kOutputBytesPerFrame * frames.size());
    std::uint32_t number = 1;
    for (std::uint32_t batch = 0; batch < batches; ++batch) {
        for (auto& time : times)
            time.frameNumber = number++;
        ASSERT_TRUE(writer.WriteFrames(frames.data(), FrameRecordMode::OwnTime, sizeof(CMSG_T), out.data(), out.size(),
                                       0, times.data(), 100, toPreTrigger))
            << writer.LastError();
        // Only the main-file side writes statistics, one record per batch, so these 50 calls must
        // account for the records found in both files.
        if (!toPreTrigger) {
            StatisticsSnapshot snapshot;
            snapshot.lastPollTime = batch + 1;
            ASSERT_TRUE(writer.WriteStatisticsRecords(snapshot));
        }
    }
}

TEST(LogWriterThreads, MainAndPreTriggerFilesAreWrittenFromTwoThreads)
{
    const auto folder = orvek::test::makeScratchFolder("threads");
    CLogFileWriter writer(nullptr, nullptr, nullptr);
    LogWriterSettings settings;
    settings.path = (folder / "both").string();
    settings.preTrigger = true;
    // 50 batches of 100 make 5000 frames for each prefix, so both series are split several times
    // while the two threads write.
    settings.splitFrames = 1000;
    settings.runInfo.programVersion = {8, 73};
    ASSERT_TRUE(writer.Open(settings));
    std::thread preTriggerThread([&] { writeNumbered(writer, true, 50); });
    writeNumbered(writer, false, 50);
    // The thread writes through the same writer, so it must have ended before Close.
    preTriggerThread.join();
    ASSERT_TRUE(writer.Close(false));

    for (const char* prefix : {"both-", "both-pretrig-"}) {
        // Counts on across the serials of one prefix, so a frame lost or repeated at a split shows
        // up.
        std::uint32_t expected = 1;
        std::size_t statistics = 0;
        for (int serial = 0; serial <= 5; ++serial) {
            const std::string name = prefix + std::string("0000") + std::to_string(serial) + ".qrmlog";
            const test::Walk walk = test::walkLog(folder / name);
            ASSERT_EQ(walk.end, LogReadResult::End) << walk.message;
            statistics += walk.count(kLogRecordStatistics);
            for (const auto& record : walk.records) {
                if (record.type == kLogRecordFrame) {
                    EXPECT_EQ(decodeLogFrameRecord(record.first<kLogFrameRecordSize>()).time.frameNumber, expected++);
                }
            }
        }
        EXPECT_EQ(expected, 5001u) << prefix;
        EXPECT_EQ(statistics, 50u) << prefix;  // the statistics go into both files
    }
}

}  // namespace
}  // namespace processing
