// Rewynd started as its user starts it: "Rewynd project --run" plays onto
// net 42 of the driver host and ends by itself, while a receiver in a
// process of its own records what arrives.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "replay/project_file.h"
#include "frame_receiver_process.h"
#include "test_logs.h"
#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"
#include "vylan/vylan.h"

namespace replay {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
constexpr int kNet = 42;

// The project file's path and the log's frames in their order, including those of identifiers the
// project leaves out; a test filters them itself.
struct Project {
    QString path;
    std::vector<test::LoggedFrame> frames;
};

// A log of three identifiers and a 29-bit one, and a project that leaves
// 0x301 out, sets 250 kbit/s and plays the log twice.
Project writeProject(const fs::path& folder, const QString& disabledIds)
{
    Project p;
    const std::int64_t start = 1700000000LL * 1000000;
    // Identifiers go round 0x300, 0x301, 0x302 and the 29-bit one, so each has 6 of the 24 frames.
    // Data bytes wrap at 256: frame 17 starts with 17 * 16 = 272, stored as 0x10.
    for (int i = 0; i < 24; ++i) {
        const std::uint32_t id = i % 4 == 3 ? (0x1234567u | 0x20000000u) : 0x300u + std::uint32_t(i % 4);
        std::vector<std::uint8_t> data;
        for (int b = 0; b < i % 9; ++b)
            data.push_back(std::uint8_t(i * 16 + b));
        p.frames.push_back(test::classicFrame(id, data, start + i * 3000));
    }
    const std::string log = test::writeMonitorLog((folder / "drive").string(), p.frames, 2, kNet);
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
    EXPECT_FALSE(log.empty());
    ProjectState state;
    state.dataFilePath = QString::fromStdString(log);
    state.netText = QStringLiteral("%1: virtual").arg(kNet);
    state.disabledIds = disabledIds;
    state.bitrate = BitrateSetting::fromIndex("250.0", 4, 0);
    state.bitrateChoiceName = "250.0";
    // The last value asks for one pass more after the first, which is why the receiver is asked
    // for twice the enabled frames.
    state.repeat = {true, 50, 1};
    p.path = QString::fromStdString((folder / "drive.wydprj").string());
    QString message;
    EXPECT_TRUE(writeProjectFile(p.path, projectValuesOf(state), &message)) << message.toStdString();
    return p;
}

// Asks the driver through a short-lived handle for the bitrate index in force on the net, not for
// a value in kbit/s.
std::uint32_t netBitrate()
{
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    EXPECT_EQ(canOpen(kNet, 0, 1, -1, 0, 0, &handle), VYLAN_SUCCESS);
    std::uint32_t baud = 0;
    EXPECT_EQ(canGetBaudrate(handle, &baud), VYLAN_SUCCESS);
    canClose(handle);
    return baud;
}

TEST(RewyndRun, PlaysEveryPassOfTheEnabledFramesAndEndsByItself)
{
    const fs::path folder = orvek::test::makeScratchFolder("run");
    const Project project = writeProject(folder, "0x301;");
    // The receiver is created before Rewynd runs, so that it can take the frames of the first pass
    // too.
    test::FrameReceiverProcess receiver(kNet);
    const orvek::test::RunResult run =
        orvek::test::runProgram(orvek::test::binPath("Rewynd").string(), {project.path.toStdString(), "--run"}, 60s);
    EXPECT_EQ(run.exitCode, 0) << run.err;

    // Without the 6 frames of 0x301, 18 of the 24 remain, so 36 must arrive in two passes.
    std::vector<CMSG_X> expected;
    for (const test::LoggedFrame& f : project.frames)
        if (f.record.id != 0x301)
            expected.push_back(f.record);
    const std::vector<CMSG_X> received = receiver.frames(expected.size() * 2);
    ASSERT_EQ(received.size(), expected.size() * 2);
    for (std::size_t i = 0; i < received.size(); ++i) {
        // The index starts over after each pass: received frame 18 is held against expected frame
        // 0, so the second pass must repeat the order of the first.
        const CMSG_X& want = expected[i % expected.size()];
        ASSERT_EQ(received[i].id, want.id) << i;
        // The mask drops bits 0x60 of the received length, so those may differ from the log; the
        // other bits must match.
        ASSERT_EQ(received[i].len & 0x9F, want.len) << i;
        for (int b = 0; b < (want.len & 0x0F); ++b)
            ASSERT_EQ(received[i].data[b], want.data[b]) << "frame " << i << " byte " << b;
    }
    EXPECT_EQ(netBitrate(), 4u);  // 250 kbit/s, as the project gives
}

// All four identifiers of the log are disabled, which leaves nothing to play. The process does not
// end by itself here, so its error output goes to a file that can be read while it runs, and the
// test has to terminate it.
TEST(RewyndRun, AProjectThatCannotStartSaysWhyAndStaysOpen)
{
    const fs::path folder = orvek::test::makeScratchFolder("refused");
    const Project project = writeProject(folder, "0x300;0x301;0x302;0x01234567;");
    const std::string err = (folder / "stderr").string();
    orvek::test::ChildProcess rewynd(orvek::test::binPath("Rewynd").string(), {project.path.toStdString(), "--run"}, {},
                                     err);
    std::string text;
    const auto end = std::chrono::steady_clock::now() + 30s;
    // Each round reads the whole file again, so a message caught half written is complete in a
    // later round. The loop gives up after 30 s.
    while (text.find("Cannot start") == std::string::npos && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(50ms);
        std::ifstream in(err);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(text.find("Cannot start"), std::string::npos) << text;
    EXPECT_FALSE(rewynd.waitForExit(1500ms));  // the window stays open
    rewynd.terminate();
    rewynd.waitForExit(10s);
}

}  // namespace
}  // namespace replay
