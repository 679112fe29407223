// CAN FD frames from one process to another on a simulated net: a peer
// process writes batches of 10,000 64-byte frames through libvylan and the
// simulated board's plug-in, this process reads them and acknowledges each
// batch. Fresh settings and runtime folders of its own, with the registry
// values that give net 70 to the simulated board.

#include "registry/registry.h"
#include "scratch_folders.h"
#include "vylan/vylan.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX leaves it to the program to declare environ itself; posix_spawn below hands it to the
// peer.
extern char** environ;

namespace {

constexpr int32_t kNet = 70;
constexpr int32_t kBatch = 10'000;
// Larger than kBatch, and the peer waits for an acknowledgement after each batch, so one whole
// batch fits in the reader's queue.
constexpr int32_t kQueueSize = 16384;
constexpr int32_t kFrameId = 0x123;
constexpr int32_t kAckId = 0x7FF;
constexpr uint8_t kGoOn = 0;
constexpr uint8_t kStop = 1;

// Ends the whole process when the net cannot be opened, so callers use the handle without checking
// it.
VYLAN_HANDLE open(int32_t txQueue, int32_t rxQueue)
{
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(kNet, VYLAN_MODE_FD, txQueue, rxQueue, 0, 0, &handle) != VYLAN_SUCCESS) {
        std::fprintf(stderr, "vylansim_fd_cross_process: cannot open simulated net %d\n", kNet);
        std::exit(1);
    }
    return handle;
}

void sendControl(VYLAN_HANDLE handle, uint8_t word)
{
    CMSG_X frame{};
    frame.id = kAckId;
    frame.len = 1;
    frame.data[0] = word;
    int32_t len = 1;
    canSendX(handle, &frame, &len);
}

int runPeer()
{
    const VYLAN_HANDLE handle = open(kQueueSize, 16);
    canIdAdd(handle, kAckId);
    std::vector<CMSG_X> batch(kBatch);
    for (int32_t i = 0; i < kBatch; ++i) {
        batch[size_t(i)].id = kFrameId;
        // In CAN FD, length code 15 stands for 64 data bytes, not 15.
        batch[size_t(i)].len = VYLAN_LEN_FD | 15;
        std::memcpy(batch[size_t(i)].data, &i, sizeof i);
    }
    // Peer and reader run in lock-step: one full batch out, then one control frame in. Any word
    // other than kGoOn, or a failed read, ends the loop.
    for (;;) {
        int32_t len = kBatch;
        if (canWriteX(handle, batch.data(), &len, nullptr) != VYLAN_SUCCESS || len != kBatch)
            return 1;
        CMSG_X control{};
        len = 1;
        if (canReadX(handle, &control, &len, nullptr) != VYLAN_SUCCESS || control.data[0] != kGoOn)
            break;
    }
    canClose(handle);
    return 0;
}

void BM_SimulatedFdBatches(benchmark::State& state)
{
    // Opened, set to its bit rates and subscribed to kFrameId before the peer is started, so the
    // first batch finds a reader that is ready for it.
    const VYLAN_HANDLE handle = open(16, kQueueSize);
    BitrateSettingRecord rate{};
    rate.mode = VYLAN_BITRATE_MODE_NUMERIC;
    rate.flags = VYLAN_BITRATE_FLAG_FD;
    rate.nominal.value = 1000000;
    rate.data.value = 8000000;
    canSetBaudrateX(handle, &rate);
    canIdAdd(handle, kFrameId);
    // The peer is this same executable, started again with --peer, which main turns into runPeer.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    char peerFlag[] = "--peer";
    char* argv[] = {const_cast<char*>(self.c_str()), peerFlag, nullptr};
    pid_t peer = -1;
    if (posix_spawn(&peer, self.c_str(), nullptr, nullptr, argv, environ) != 0) {
        state.SkipWithError("cannot start the peer process");
        return;
    }
    std::vector<CMSG_X> frames(kBatch);
    int64_t lost = 0, batches = 0;
    for (auto _ : state) {
        // One read may return only part of a batch: 6,000 frames and then 4,000 make up the 10,000
        // that end this loop.
        for (int32_t received = 0; received < kBatch;) {
            int32_t len = kBatch;
            if (canReadX(handle, frames.data(), &len, nullptr) != VYLAN_SUCCESS) {
                state.SkipWithError("read failed");
                break;
            }
            for (int32_t i = 0; i < len; ++i)
                lost += frames[size_t(i)].msg_lost;
            received += len;
        }
        // With 200 iterations, batches 1 to 199 answer kGoOn and batch 200 answers kStop. The peer
        // then leaves its loop, which lets the waitpid below return.
        sendControl(handle, ++batches < state.max_iterations ? kGoOn : kStop);
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()) * kBatch, benchmark::Counter::kIsRate);
    state.counters["frames_lost"] = double(lost);
    waitpid(peer, nullptr, 0);
    canClose(handle);
}
// Real time, because the work is shared with another process whose CPU time this one does not
// count.
BENCHMARK(BM_SimulatedFdBatches)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

void registerSimulatedNet()
{
    reg::Key::create(reg::Root::Machine, "System\\CurrentControlSet\\Enum\\ROOT\\PHANTBUS\\0000");
    reg::Key::create(reg::Root::Machine, "System\\CurrentControlSet\\Enum\\ROOT\\PHANTBUS\\0001\\Device Parameters")
        .value.setDword("BaseNet", kNet);
    reg::Key::create(reg::Root::Machine, "Software\\Orvek\\CanInterfaces\\Simulated").value.setDword("Net0", kNet);
    std::array<uint8_t, 32> logNets{};
    // Net 70 is bit 6 of byte 8 (70 / 8 = 8, 70 % 8 = 6), so that byte becomes 0x40.
    logNets[kNet / 8] = uint8_t(1u << (kNet % 8));
    reg::Key::create(reg::Root::Machine, "Software\\Orvek\\VYLAN\\Plugins\\Vylansim")
        .value.setBinary("LogNets", logNets);
}

std::filesystem::path makeFolders()
{
    const std::filesystem::path folder = bench::makeScratchFolders("vylansim-bench");
    if (folder.empty())
        return {};
    registerSimulatedNet();
    return folder;
}

}  // namespace

int main(int argc, char** argv)
{
    // Checked before makeFolders, so the peer neither makes folders nor writes registry values of
    // its own.
    if (argc == 2 && std::strcmp(argv[1], "--peer") == 0)
        return runPeer();
    const auto folder = makeFolders();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
