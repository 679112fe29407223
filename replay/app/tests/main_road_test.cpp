// The main road: the monitor logs on net 42 what Rewynd replays there, and
// its log and the log's text conversion hold the replayed frames, read back
// as Rewynd reads logs.
#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "processing/log_reader.h"
#include "replay/log_import.h"
#include "replay/project_file.h"
#include "test_logs.h"
#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"
#include "testsupport/wait.h"
#include "vylan/vylan.h"
#include "win/folders.h"

namespace replay {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using orvek::test::binPath;

// Opens a handle of its own on net 42 to ask the driver how many are open, then takes that one off
// the count. A failed open gives -1, which is below the 3 the test waits for, so the polling goes
// on.
int openHandles()
{
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(42, 0, 1, 1, 0, 0, &handle) != VYLAN_SUCCESS)
        return -1;
    CAN_IF_INFO info{};
    canIoctl(handle, VYLAN_IOCTL_GET_INFO, &info);
    canClose(handle);
    return info.open_handles - 1;  // without this one
}

// The log holds a frame of this identifier, as far as it is written.
bool loggedFrameWithId(const fs::path& log, std::uint32_t id)
{
    processing::LogRecordReader reader({99, 0}, processing::LogWalkRules::Framing);
    if (!reader.Open(log))
        return false;
    // The walk ends at the first result other than a record, and that counts as not found. The
    // test polls this function and each call opens the log anew, so records written since the last
    // call are seen.
    while (reader.Next() == processing::LogReadResult::Record)
        if (reader.Record().type == processing::kLogRecordFrame &&
            processing::decodeLogFrameRecord(reader.Record().first<processing::kLogFrameRecordSize>()).id == id)
            return true;
    return false;
}

TEST(MainRoad, TheMonitorLogsWhatRewyndReplays)
{
    const fs::path folder = orvek::test::makeScratchFolder("road");
    const fs::path logged = folder / "monitor" / "run.qrmlog";
    fs::create_directories(logged.parent_path());

    std::vector<test::LoggedFrame> frames;
    const std::int64_t start = 1700000000LL * 1000000;
    // Data lengths run from 0 to 8. Every fifth frame has a 29-bit identifier of its own, the
    // others share 0x200 to 0x203. The last frame, i = 39, carries 0x18FF27 plus the flag and 3
    // data bytes; no other frame has that identifier, so finding it in the monitor's log means the
    // end of the replay has arrived.
    for (int i = 0; i < 40; ++i) {
        std::vector<std::uint8_t> data;
        for (int b = 0; b < i % 9; ++b)
            data.push_back(std::uint8_t(0xA0 + i + b));
        const std::uint32_t id =
            i % 5 == 4 ? (0x18FF00u + std::uint32_t(i)) | 0x20000000u : 0x200u + std::uint32_t(i % 4);
        frames.push_back(test::classicFrame(id, data, start + i * 2000));
    }
    const std::string replayed = test::writeMonitorLog((folder / "source").string(), frames, 4, 42);
    ASSERT_FALSE(replayed.empty());
    ProjectState state;
    state.dataFilePath = QString::fromStdString(replayed);
    state.netText = QStringLiteral("42: virtual");
    state.bitrate = BitrateSetting::fromIndex("250.0", 4, 0);
    state.bitrateChoiceName = "250.0";
    const QString project = QString::fromStdString((folder / "road.wydprj").string());
    QString message;
    ASSERT_TRUE(writeProjectFile(project, projectValuesOf(state), &message));

    // The unnamed stream is closed at the end of this statement, so the settings are complete on
    // disk before the monitor starts.
    std::ofstream(win::appDataFolder() / "Lumora.ini")
        << "[device]\r\nnet=42\r\nbaud=6\r\n[Trig output]\r\nfilename=" << logged.string() << "\r\n";
    const fs::path monitorErrors = folder / "monitor.err";
    orvek::test::ChildProcess monitor(binPath("Lumora").string(), {"--log"}, {}, monitorErrors.string());
    // The replay must not begin before the monitor listens, or its first frames would be missing
    // from the log. The result of the wait is dropped because the next line asks again and gives
    // the message.
    orvek::test::waitUntil([] { return openHandles() >= 3; });
    ASSERT_GE(openHandles(), 3) << "the monitor does not listen";

    const auto run = orvek::test::runProgram(binPath("Rewynd").string(), {project.toStdString(), "--run"}, 60s);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The monitor's writer takes the last frame a moment later.
    EXPECT_TRUE(
        orvek::test::waitUntil([&] { return loggedFrameWithId(logged, std::uint32_t(frames.back().record.id)); }));
    // The logs are compared only after the monitor has exited with 0, when it no longer writes to
    // them.
    monitor.terminate();
    ASSERT_EQ(monitor.waitForExit(60s), 0);

    // An ASSERT in here leaves the lambda, not the test, so a mismatch in the binary log still
    // lets the text log be checked. The counts and dataLength are compared first because they
    // bound the indexes used after them. Times are not compared.
    const auto expectSameFrames = [](const ImportResult& got, const ImportResult& want, const char* what) {
        const auto& wanted = want.log.frames();
        const auto& read = got.log.frames();
        ASSERT_EQ(read.size(), wanted.size()) << what;
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            ASSERT_EQ(read[i].id, wanted[i].id) << what << " frame " << i;
            ASSERT_EQ(read[i].len, wanted[i].len) << what << " frame " << i;
            ASSERT_EQ(read[i].dataLength, wanted[i].dataLength) << what << " frame " << i;
            for (int b = 0; b < wanted[i].dataLength; ++b)
                ASSERT_EQ(read[i].data()[b], wanted[i].data()[b]) << what << " frame " << i << " byte " << b;
        }
    };
    const ImportResult source = importLog(QString::fromStdString(replayed));
    expectSameFrames(importLog(QString::fromStdString(logged.string())), source, "binary log");

    // The monitor's text conversion of its own log reads back to the same frames.
    const auto converted = orvek::test::runProgram(binPath("Lumora").string(), {"--convert", logged.string()}, 60s);
    ASSERT_EQ(converted.exitCode, 0) << converted.err;
    // replace_extension changes the path it is called on, hence the copy: run.qrmlog stays as it
    // is and run.txt is looked for beside it.
    const fs::path text = fs::path(logged).replace_extension(".txt");
    ASSERT_TRUE(fs::exists(text)) << converted.err;
    expectSameFrames(importLog(QString::fromStdString(text.string())), source, "text log");
}

}  // namespace
}  // namespace replay
