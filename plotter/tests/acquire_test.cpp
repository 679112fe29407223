/*
 * Runs live acquisition end to end: most tests start grafon-engine as a separate process and check
 * its printed lines, exit codes and snapshot files. Each of these writes a project into its own
 * scratch folder first, with rows described by RowSpec. Where frames matter, the test waits for
 * the engine's "acquiring" line, sends on net 42 through the Vylan API, ends the engine's input
 * and then reads the snapshot back. The last test calls net discovery inside the test process
 * instead.
 */
#include <gtest/gtest.h>

#include <QString>

#include <thread>

#include "acquisition/can_net_info.h"
#include "acquisition/driver_entries.h"
#include "config/curve_config.h"
#include "curves/curve_channel.h"
#include "engine_process.h"
#include "files/snapshot_file.h"
#include "project_fixture.h"
#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"
#include "vylan/vylan.h"

namespace {

using namespace std::chrono_literals;

// The points of a snapshot curve, oldest first, without the hold point.
struct Points {
    std::vector<double> times;
    std::vector<double> values;
};

// A channel keeps its newest point at the lowest index, with the hold point at index 0, so the
// loop runs from the end down to 1. With four points it copies indices 3, 2 and 1. A channel with
// no point or just the hold point gives empty vectors.
Points pointsOf(const CurveChannel& channel)
{
    Points p;
    for (int i = channel.pointCount() - 1; i >= 1; --i) {
        p.times.push_back(channel.times()[i]);
        p.values.push_back(channel.values()[i]);
    }
    return p;
}

// Owns one open handle on net 42 for its lifetime. A failed open is recorded with EXPECT, because
// gtest's fatal assertions cannot be used in a constructor.
class Sender {
public:
    Sender() { EXPECT_EQ(canOpen(42, 0, 1000, 10, 1000, 0, &handle_), VYLAN_SUCCESS); }
    ~Sender() { canClose(handle_); }
    void send(std::uint32_t id, std::initializer_list<std::uint8_t> data)
    {
        CMSG frame{};
        frame.id = std::int32_t(id);
        frame.len = std::uint8_t(data.size());
        std::copy(data.begin(), data.end(), frame.data);
        // The driver takes the frame count through a pointer, so it needs a variable of its own
        // for each call.
        std::int32_t count = 1;
        // A fatal assertion here leaves send() alone; the calling test goes on with its next
        // statement.
        ASSERT_EQ(canWrite(handle_, &frame, &count, nullptr), VYLAN_SUCCESS);
    }

private:
    VYLAN_HANDLE handle_ = VYLAN_NO_HANDLE;
};

// First in this file: the test's own driver host has not set net 42's bit rate yet.
TEST(Acquisition, NetWithoutBitrateOnlyWarns)
{
    const auto folder = orvek::test::makeScratchFolder("default");
    RowSpec row;
    // This is the text that a bit rate setting of mode 0 turns into, so the row names no bit rate
    // for its net.
    row.baud = "2147483647";
    const auto project = writeProject(folder, {row});
    const auto result = orvek::test::runProgram(orvek::test::binPath("grafon-engine").string(),
                                                {"acquire", project.string(), (folder / "x.gfndat").string(), "0.1"});
    // The message goes to standard error as a warning, and the run still starts, reaches its 0.1 s
    // limit and ends with exit code 0.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "\nCAN net 42 is not on bus - no default bitrate!\n");
    EXPECT_EQ(result.out, "acquiring\nsamples 0\n");
}

TEST(Acquisition, FramesOfASendingProcessComeOutDecodedInOrder)
{
    const auto folder = orvek::test::makeScratchFolder("acquire");
    RowSpec word;
    word.name = "word";
    RowSpec ext;
    ext.name = "ext";
    ext.id = "0x456";
    ext.id29 = true;
    ext.pos = 2;
    ext.dataType = 1;
    ext.scale = "0.5";
    ext.offset = "1";
    const auto project = writeProject(folder, {word, ext});
    const auto snapshot = folder / "run.gfndat";
    EngineProcess engine({"acquire", project.string(), snapshot.string()});
    // The engine prints this line after its acquisition has started. Frames sent earlier could be
    // missed and the counts below would fall short.
    ASSERT_EQ(engine.readLine(30s), "acquiring");

    constexpr int kFrames = 300;
    {
        Sender sender;
        for (int i = 0; i < kFrames; ++i) {
            // Low byte first: frame 299 carries 0x2B and 0x01, which decodes to 43 + 256 = 299.
            // Counting past 255 makes the second byte matter.
            sender.send(0x123, {std::uint8_t(i), std::uint8_t(i >> 8)});
            // The value sits in the second byte, which pos 2 selects. Frame 250 carries 50, and
            // scale and offset make it 50 * 0.5 + 1 = 26.
            sender.send(0x456 | VYLAN_IDFLAG_29BIT, {0, std::uint8_t(i % 200)});
            // The decoys carry 250 and 251, while the real frames stay below 200. One let through
            // would decode to 126 or 126.5 and would also raise the sample count.
            sender.send(0x457 | VYLAN_IDFLAG_29BIT, {0, 250});  // another 29-bit identifier
            sender.send(0x456, {0, 251});  // the same number as an 11-bit identifier
        }
    }
    // Gives the engine time to read what is still queued, since the end of its input stops the
    // run.
    std::this_thread::sleep_for(500ms);
    engine.closeInput();
    // Two matching frames per round make 600 samples; the two decoys per round must not count.
    EXPECT_EQ(engine.readLine(30s), "samples " + std::to_string(2 * kFrames));
    ASSERT_EQ(engine.waitForExit(30s), 0);

    CurveConfig config;
    const SnapshotLoad load = loadSnapshotFile(config, QString::fromStdString(snapshot.string()));
    ASSERT_TRUE(load.complete) << load.message.text.toStdString();
    ASSERT_EQ(load.curves.size(), 2u);
    const Points a = pointsOf(*load.curves[0]);
    const Points b = pointsOf(*load.curves[1]);
    ASSERT_EQ(a.values.size(), std::size_t(kFrames));
    ASSERT_EQ(b.values.size(), std::size_t(kFrames));
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(a.values[std::size_t(i)], i);
        EXPECT_EQ(b.values[std::size_t(i)], (i % 200) * 0.5 + 1);
        if (i > 0) {
            // Neighbouring frames may share a time stamp, so equal times pass here. The check
            // after the loop makes sure that time advanced over the whole run.
            EXPECT_GE(a.times[std::size_t(i)], a.times[std::size_t(i) - 1]);
            EXPECT_GE(b.times[std::size_t(i)], b.times[std::size_t(i) - 1]);
        }
    }
    EXPECT_GT(a.times.back(), a.times.front());
}

TEST(Acquisition, StopEndsBlockedReadsAtOnce)
{
    const auto folder = orvek::test::makeScratchFolder("stop");
    const auto project = writeProject(folder, {RowSpec{}});
    // No time limit is given and the input pipe stays open, so the signal is what ends this run.
    EngineProcess engine({"acquire", project.string(), (folder / "idle.gfndat").string()});
    ASSERT_EQ(engine.readLine(30s), "acquiring");
    engine.terminate();
    // Far below the thread's wait bound: the closed handle ended the read.
    EXPECT_EQ(engine.readLine(10s), "samples 0");
    EXPECT_EQ(engine.waitForExit(10s), 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "idle.gfndat"));
}

TEST(Acquisition, TimeLimitEndsTheRun)
{
    const auto folder = orvek::test::makeScratchFolder("limit");
    const auto project = writeProject(folder, {RowSpec{}});
    // Neither a signal nor an end of input is sent, so the 0.2 s limit has to end the run.
    EngineProcess engine({"acquire", project.string(), (folder / "limit.gfndat").string(), "0.2"});
    ASSERT_EQ(engine.readLine(30s), "acquiring");
    EXPECT_EQ(engine.readLine(30s), "samples 0");
    EXPECT_EQ(engine.waitForExit(30s), 0);
}

TEST(Acquisition, UnservedNetAndRefusedBitrateAreReported)
{
    const auto folder = orvek::test::makeScratchFolder("unserved");
    RowSpec row;
    row.net = "7: gone";
    const auto project = writeProject(folder, {row});
    const auto result = orvek::test::runProgram(orvek::test::binPath("grafon-engine").string(),
                                                {"acquire", project.string(), (folder / "x.gfndat").string(), "1"});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.err, "Cannot open CAN net 7.\n");
    // The start fails before "acquiring" is printed and before a snapshot is saved, so both the
    // output and the file must be absent.
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(folder / "x.gfndat"));

    RowSpec broken;
    broken.baud = "Btv:CC:0,1,1,1:0,0,0,0:*,0,0";  // a prescaler of 0
    // The name is quoted in the error text, next to the timing values taken from the bit rate
    // text.
    broken.baudName = "Broken";
    const auto refused = orvek::test::runProgram(
        orvek::test::binPath("grafon-engine").string(),
        {"acquire", writeProject(folder, {broken}).string(), (folder / "x.gfndat").string(), "1"});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_EQ(refused.err, "Bitrate setting \"Broken\" (Pre/Ts1/Ts2/Sjw 0,1,1,1)\nfailed on CAN net 42 with error "
                           "hex: $00000057.\n");
}

}  // namespace

namespace {

TEST(NetDiscovery, FindsTheVirtualBoardsNetOnly)
{
    EXPECT_EQ(resolveOptionalDriverEntries(), 0);
    CanNetTable nets;
    nets[7].found = true;  // left over from an earlier discovery
    enumerateCanNets(nets);
    EXPECT_TRUE(nets[42].found);
    EXPECT_NE(nets[42].status.boardid[0], 0);
    EXPECT_NE(nets[42].timestampFrequency, 0u);
    // Enumerating must also clear entries of nets that are not there, or a reused table would keep
    // showing net 7.
    EXPECT_FALSE(nets[7].found);
    EXPECT_FALSE(nets[0].found);
}

}  // namespace
