// Frames from one process to another through the driver host and the
// virtual CAN driver on net 42, the way programs of the suite exchange them:
// - throughput: a peer process writes batches of 10,000 frames, this
//   process reads them and acknowledges each batch;
// - latency: a peer process stamps a frame and sends it while this process
//   waits in canRead; the time from canSend to the return of canRead, with
//   the median and the 99th percentile.
// The benchmark runs in fresh settings and runtime folders of its own, so
// it starts its own host and never meets a user's programs.

#include "scratch_folders.h"
#include "vylan/vylan.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int32_t kNet = 42;
constexpr int32_t kBatch = 10'000;
constexpr int32_t kQueueSize = 16384;
constexpr int32_t kAckId = 0x7FF;  // receiver to peer
constexpr int32_t kProbeId = 0x100;  // latency probe, peer to receiver
constexpr uint8_t kGoOn = 0;
constexpr uint8_t kStop = 1;
constexpr auto kPauseBeforeProbe = std::chrono::microseconds(200);

int64_t nowNanoseconds()
{
    // CLOCK_MONOTONIC: the same clock in every process.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

VYLAN_HANDLE open(int32_t txQueue, int32_t rxQueue)
{
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(kNet, 0, txQueue, rxQueue, 0, 0, &handle) != VYLAN_SUCCESS) {
        std::fprintf(stderr, "vylan_cross_process: cannot open net %d\n", kNet);
        std::exit(1);
    }
    return handle;
}

void sendControl(VYLAN_HANDLE handle, int32_t id, uint8_t word)
{
    CMSG frame{};
    frame.id = id;
    frame.len = 1;
    frame.data[0] = word;
    int32_t len = 1;
    canSend(handle, &frame, &len);
}

// Waits for the next control frame; false when it says stop (or the net went).
bool awaitGoOn(VYLAN_HANDLE handle)
{
    CMSG frame{};
    int32_t len = 1;
    return canRead(handle, &frame, &len, nullptr) == VYLAN_SUCCESS && len == 1 && frame.data[0] == kGoOn;
}

// ---------------------------------------------------------------- peer side

int runThroughputPeer()
{
    const VYLAN_HANDLE handle = open(kQueueSize, 16);
    canIdAdd(handle, kAckId);
    std::vector<CMSG> batch(kBatch);
    for (int32_t i = 0; i < kBatch; ++i) {
        batch[size_t(i)].id = i % kAckId;
        batch[size_t(i)].len = 8;
        std::memcpy(batch[size_t(i)].data, &i, sizeof i);
    }
    do {
        int32_t len = kBatch;
        if (canWrite(handle, batch.data(), &len, nullptr) != VYLAN_SUCCESS || len != kBatch)
            return 1;
    } while (awaitGoOn(handle));
    canClose(handle);
    return 0;
}

int runLatencyPeer()
{
    const VYLAN_HANDLE handle = open(16, 16);
    canIdAdd(handle, kAckId);
    do {
        // The receiver is back in its read by now.
        std::this_thread::sleep_for(kPauseBeforeProbe);
        CMSG probe{};
        probe.id = kProbeId;
        probe.len = 8;
        const int64_t sent = nowNanoseconds();
        std::memcpy(probe.data, &sent, sizeof sent);
        int32_t len = 1;
        if (canSend(handle, &probe, &len) != VYLAN_SUCCESS)
            return 1;
    } while (awaitGoOn(handle));
    canClose(handle);
    return 0;
}

// ---------------------------------------------------------------- this side

class Peer {
public:
    explicit Peer(const char* role)
    {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        char peerFlag[] = "--peer";
        char* argv[] = {const_cast<char*>(self.c_str()), peerFlag, const_cast<char*>(role), nullptr};
        if (posix_spawn(&pid_, self.c_str(), nullptr, nullptr, argv, environ) != 0)
            pid_ = -1;
    }
    ~Peer()
    {
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

void BM_CrossProcessBatches(benchmark::State& state)
{
    const VYLAN_HANDLE handle = open(16, kQueueSize);
    canSetBaudrate(handle, 0);  // 1 Mbit/s
    int32_t count = kAckId;
    canIdRegionAdd(handle, 0, &count);
    Peer peer("throughput");
    if (!peer.started()) {
        state.SkipWithError("cannot start the peer process");
        return;
    }
    std::vector<CMSG> frames(kBatch);
    int64_t lost = 0;
    int64_t batches = 0;
    for (auto _ : state) {
        for (int32_t received = 0; received < kBatch;) {
            int32_t len = kBatch;
            if (canRead(handle, frames.data(), &len, nullptr) != VYLAN_SUCCESS) {
                state.SkipWithError("read failed");
                break;
            }
            for (int32_t i = 0; i < len; ++i)
                lost += frames[size_t(i)].msg_lost;
            received += len;
        }
        sendControl(handle, kAckId, ++batches < state.max_iterations ? kGoOn : kStop);
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
    state.counters["frames_lost"] = double(lost);
    canClose(handle);
}
BENCHMARK(BM_CrossProcessBatches)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_CrossProcessLatency(benchmark::State& state)
{
    const VYLAN_HANDLE handle = open(16, 16);
    canSetBaudrate(handle, 0);
    canIdAdd(handle, kProbeId);
    Peer peer("latency");
    if (!peer.started()) {
        state.SkipWithError("cannot start the peer process");
        return;
    }
    std::vector<double> microseconds;
    microseconds.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        CMSG probe{};
        int32_t len = 1;
        if (canRead(handle, &probe, &len, nullptr) != VYLAN_SUCCESS || len != 1) {
            state.SkipWithError("read failed");
            break;
        }
        const int64_t arrived = nowNanoseconds();
        int64_t sent = 0;
        std::memcpy(&sent, probe.data, sizeof sent);
        const double elapsed = double(arrived - sent) / 1000.0;
        microseconds.push_back(elapsed);
        state.SetIterationTime(elapsed / 1e6);
        sendControl(handle, kAckId, int64_t(microseconds.size()) < state.max_iterations ? kGoOn : kStop);
    }
    if (!microseconds.empty()) {
        std::sort(microseconds.begin(), microseconds.end());
        const auto at = [&](double fraction) {
            return microseconds[std::min(microseconds.size() - 1, size_t(fraction * double(microseconds.size())))];
        };
        state.counters["median_us"] = at(0.5);
        state.counters["p99_us"] = at(0.99);
    }
    canClose(handle);
}
BENCHMARK(BM_CrossProcessLatency)->Iterations(5000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--peer") == 0)
        return std::strcmp(argv[2], "latency") == 0 ? runLatencyPeer() : runThroughputPeer();
    const auto folder = bench::makeScratchFolders("vylan-bench");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
