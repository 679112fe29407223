// Sustained intake of the monitor: a peer process sends classic frames on
// virtual net 42 as fast as the monitor takes them; they go through the
// driver host into the acquisition engine, the capture buffer and a binary
// log. A batch of 5000 frames is acknowledged (identifier 0x7FF, which the
// monitor does not receive) once intake has numbered it, and the peer keeps
// at most two batches unacknowledged, so the monitor's receive queue never
// overflows. Afterwards the log is read back: every frame once, numbered
// 1..N in order, and no lost count anywhere. With a plug-in library, the
// plug-in analyses every frame and keeps its private memory with it.
//
//   monitor_acquisition [batches [plugin.so]]    (default 200 batches = 1,000,000 frames)

#include "acquisition/acquisition_engine.h"
#include "grafon_bench_support.h"
#include "linked_entry_points.h"
#include "net/bitrate_box.h"
#include "net/id_enables.h"
#include "plugin_host/analysis_plugin.h"
#include "plugin_host/dll_plugin.h"
#include "processing/log_reader.h"
#include "vylan/vylan.h"

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr std::int32_t kNet = 42;
constexpr std::int32_t kBatch = 5000;
constexpr std::int32_t kWindow = 2;
// Also the modulus for the peer's data identifiers: n % 0x7FF runs from 0 to 0x7FE, so a data
// frame never carries the acknowledgement's identifier.
constexpr std::int32_t kAckId = 0x7FF;

// Net 42 at 1 Mbit/s with every 11-bit identifier but the acknowledgement.
class BenchNet final : public AcquisitionNet, public net::MessageSink {
public:
    BenchNet() { tables_.EnableAll(kAckId); }
    bool OpenNet(bool remote) override
    {
        net::BitrateBox box;
        net::FillCanBitrateList(box);
        box.text = "1000";
        net::NetOpenRequest request;
        request.net = kNet;
        request.bitrateWord = net::GetBitrateWord(box, false, &request.bitrateX);
        if (!session_.OpenNet(request, remote))
            return false;
        // Needs the receive handle, which the session has only after a successful open, so the
        // enables cannot be set up earlier.
        net::ApplyIdEnables(tables_, vylan_, session_.State().rxHandle, *this, nullptr);
        return true;
    }
    void CloseNet() override { session_.CloseNet(); }
    bool StopReception(net::ReceiveThreadControl* thread, std::chrono::milliseconds limit) override
    {
        return session_.StopReception(thread, limit);
    }
    const net::OpenNetState& State() const override { return session_.State(); }
    const NetEntryPoints& EntryPoints() const override { return vylan_; }
    CAcceptanceFilter* Filter() override { return nullptr; }
    net::MessageSink& Sink() override { return *this; }
    bool LinMode() const override { return false; }
    void FillRunInfo(processing::LogRunInfo&) override { }
    int Show(const std::string& text, const std::string&, unsigned) override
    {
        // Messages go to stderr and are answered with OK at once, so the engine never waits for a
        // user.
        std::fprintf(stderr, "monitor_acquisition: %s\n", text.c_str());
        return net::kIdOk;
    }
    void SetRemoteError(const std::string& text) override { Show(text, {}, 0); }

private:
    // Members are initialised in declaration order, and filter_ and session_ are built from the
    // ones above them, so this order has to stay.
    NetEntryPoints vylan_ = allEntryPoints();
    net::IdEnableTables tables_;
    CAcceptanceFilter filter_{vylan_, *this};
    net::NetSession session_{vylan_, *this, tables_, filter_};
};

int runPeer(std::int32_t batches)
{
    // The sending side, run in the child process. Each frame carries its running number in the
    // first four data bytes, which checkLog compares later. A failing open, read or write ends it
    // with 1, and main turns that into a failed run.
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(kNet, 0, 16384, 64, 0, 0, &handle) != VYLAN_SUCCESS)
        return 1;
    canIdAdd(handle, kAckId);
    std::vector<CMSG> batch(kBatch);
    std::int32_t acknowledged = 0;
    for (std::int32_t b = 0; b < batches; ++b) {
        // The acknowledgement holds the total of batches taken in, not a step. Before batch 2 with
        // 0 acknowledged, 2 - 0 reaches the window and the peer waits; a value of 1 lets it go on.
        // As totals replace each other, a jump from 1 to 3 is fine.
        while (b - acknowledged >= kWindow) {
            CMSG ack{};
            std::int32_t len = 1;
            if (canRead(handle, &ack, &len, nullptr) != VYLAN_SUCCESS)
                return 1;
            // len comes back as the number of messages read; without one, the old total stays and
            // the loop reads again.
            if (len == 1)
                std::memcpy(&acknowledged, ack.data, sizeof acknowledged);
        }
        for (std::int32_t i = 0; i < kBatch; ++i) {
            // Numbers run on across batches: frame 3 of batch 2 is 10,003, and 200 batches end at
            // 999,999.
            const std::int32_t n = b * kBatch + i;
            batch[std::size_t(i)].id = n % kAckId;
            batch[std::size_t(i)].len = 8;
            std::memcpy(batch[std::size_t(i)].data, &n, sizeof n);
        }
        // A write may take fewer frames than offered. If 3000 of 5000 are taken, the next call
        // starts at index 3000 and offers the remaining 2000.
        for (std::int32_t sent = 0; sent < kBatch;) {
            std::int32_t len = kBatch - sent;
            if (canWrite(handle, &batch[std::size_t(sent)], &len, nullptr) != VYLAN_SUCCESS)
                return 1;
            sent += len;
        }
    }
    canClose(handle);
    return 0;
}

// What reading the log back found. A log that cannot be opened leaves frames at 0, which main's
// comparison with the total then rejects.
struct LogCheck {
    std::uint64_t frames = 0;
    bool inOrder = true;
    std::uint64_t lost = 0;
};

LogCheck checkLog(const std::string& path)
{
    LogCheck check;
    processing::LogRecordReader reader(processing::ProgramVersion{99, 0});
    if (!reader.Open(path))
        return check;
    // Anything but a record ends the loop, whether end of file or a read error; a log cut short
    // shows up as too few frames.
    while (reader.Next() == processing::LogReadResult::Record) {
        const auto& record = reader.Record();
        if (record.type != processing::kLogRecordFrame)
            continue;
        const auto frame = processing::decodeLogFrameRecord(record.first<processing::kLogFrameRecordSize>());
        ++check.frames;
        std::int32_t sent = -1;
        std::memcpy(&sent, frame.data.data(), sizeof sent);
        // The peer counts from 0 and the monitor from 1, so the third frame record must have
        // number 3 and payload 2. A gap, a duplicate or a swap breaks this, and inOrder never goes
        // back to true.
        if (frame.time.frameNumber != check.frames || std::uint64_t(sent) + 1 != check.frames)
            check.inOrder = false;
        check.lost += frame.lost;
    }
    return check;
}

}  // namespace

int main(int argc, char** argv)
{
    // Tested first, so that the child only sends and sets up no folders, engine or log of its own.
    if (argc == 3 && std::strcmp(argv[1], "--peer") == 0)
        return runPeer(std::atoi(argv[2]));
    const std::int32_t batches = argc > 1 ? std::atoi(argv[1]) : 200;
    const std::filesystem::path folder = grafon_bench::makeFolders();
    const std::string logPath = (folder / "bench.qrmlog").string();

    BenchNet benchNet;
    AcquisitionEngine engine(benchNet);
    engine.Settings().programVersion = {1, 10};
    // As many frames as the default run sends: 200 batches of 5000.
    engine.Settings().backBufferFrames = 1000000;
    engine.Settings().backBufferChanged = true;
    std::unique_ptr<plugins::CDllPlugin> plugin;
    if (argc > 2) {
        // The plug-in class takes folder and file name separately; making the path absolute first
        // gives a bare file name a folder as well.
        const std::filesystem::path library = std::filesystem::absolute(argv[2]);
        plugin = std::make_unique<plugins::CDllPlugin>(library.parent_path().string(), library.filename().string());
        if (!plugin->Load(plugins::PluginLoadOptions{})) {
            std::fprintf(stderr, "monitor_acquisition: %s\n", plugin->ErrorText().c_str());
            return 1;
        }
        const processing::AnalysisPlugin analysis = plugins::MakeAnalysisPlugin(*plugin);
        engine.SetPlugin(&analysis);
    }
    processing::CTriggerSettings& trigger = engine.Trigger();
    trigger.instantLogging = true;
    trigger.output.output_check = true;
    trigger.output.overwrite_check = true;
    trigger.output.filename = logPath;
    std::string message;
    // The trigger is armed before reception starts, so logging is set up when the first frame
    // comes. If arming fails, acquisition is not started at all.
    if (!trigger.Arm(&message) || !engine.StartAcquisition(false)) {
        std::fprintf(stderr, "monitor_acquisition: cannot start %s\n", message.c_str());
        return 1;
    }
    VYLAN_HANDLE ackHandle = VYLAN_NO_HANDLE;
    // A handle of the monitor's own for sending acknowledgements, apart from the engine's session.
    canOpen(kNet, 0, 64, 1, 0, 0, &ackHandle);

    const std::string self = grafon_bench::programPath("monitor_acquisition");
    const std::string count = std::to_string(batches);
    char* peerArgs[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--peer"), const_cast<char*>(count.c_str()),
                        nullptr};
    pid_t peer = -1;
    // Taken before the spawn, so the measured seconds include the peer's start-up.
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&peer, self.c_str(), nullptr, nullptr, peerArgs, environ) != 0)
        return 1;
    const std::uint64_t total = std::uint64_t(batches) * kBatch;
    std::int32_t acknowledged = 0;
    const auto deadline = start + std::chrono::seconds(300);
    while (std::chrono::steady_clock::now() < deadline) {
        // The counter holds the number the next frame will get and starts at 1, so one less is the
        // count of frames numbered so far.
        const std::uint64_t numbered = engine.Intake().FrameCounter() - 1;
        // Only whole batches count: 12,345 frames give 2. If several batches finish between two
        // polls, one acknowledgement covers them all.
        const std::int32_t done = std::int32_t(numbered / kBatch);
        if (done > acknowledged) {
            acknowledged = done;
            CMSG ack{};
            ack.id = kAckId;
            ack.len = 4;
            std::memcpy(ack.data, &acknowledged, sizeof acknowledged);
            std::int32_t len = 1;
            canSend(ackHandle, &ack, &len);
        }
        if (numbered >= total)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // Time and lost count are taken before the stop, so closing and reading back the log do not
    // lower the rate.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::uint32_t lostCounted = engine.Statistics().LostFrames();
    // Reception stops before the plug-in is detached and before the log is read, so neither
    // happens while frames are still being processed.
    engine.StopAcquisition();
    engine.SetPlugin(nullptr);
    int status = 0;
    waitpid(peer, &status, 0);
    canClose(ackHandle);

    const LogCheck check = checkLog(logPath);
    std::printf("frames sent          %llu\n", static_cast<unsigned long long>(total));
    std::printf("frames logged        %llu (%s, numbered 1..N)\n", static_cast<unsigned long long>(check.frames),
                check.inOrder ? "in order" : "OUT OF ORDER");
    std::printf("lost counts          %llu in the log, %u counted by intake\n",
                static_cast<unsigned long long>(check.lost), lostCounted);
    std::printf("seconds              %.3f\n", seconds);
    std::printf("frames per second    %.0f\n", double(check.frames) / seconds);
    std::filesystem::remove_all(folder);
    // The exit code is 0 only if the log is complete, in order and free of losses, and the peer
    // itself ended normally with 0.
    const bool whole = check.frames == total && check.inOrder && check.lost == 0 && lostCounted == 0;
    return whole && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
