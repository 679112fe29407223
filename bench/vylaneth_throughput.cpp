// Frames through the gateway plug-in and the gateway simulator on loopback:
// from the gateway to a reading program, and written with echo
// confirmation. Fresh settings folders of its own, with the registry values
// that give net 60 to the plug-in and point it at the simulator.

#include "gateway_sim.h"

#include "registry/registry.h"
#include "scratch_folders.h"
#include "vylan/vylan.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

constexpr int32_t kNet = 60;
// Fits in the 16384-frame receive queue that openGateway asks for, since a whole batch is
// requested before the first read.
constexpr int kBatch = 10000;

// Not owned: points to the simulator on main's stack. It is set before makeFolders, which needs
// the port, and before the benchmarks, which take no argument of their own.
gatewaysim::GatewaySim* gateway = nullptr;

VYLAN_HANDLE openGateway()
{
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (canOpen(kNet, 0, 16384, 16384, 5000, 5000, &handle) != VYLAN_SUCCESS || canIdAdd(handle, 0x100) != 0)
        return VYLAN_NO_HANDLE;
    return handle;
}

void BM_FramesFromTheGateway(benchmark::State& state)
{
    const VYLAN_HANDLE handle = openGateway();
    if (handle == VYLAN_NO_HANDLE) {
        state.SkipWithError("no gateway net");
        return;
    }
    std::vector<CMSG> frames(1000);
    for (auto _ : state) {
        gateway->sendFrames(0x100, kBatch);
        // A read returns at most 1,000 frames, so a batch takes ten reads or more; the iteration
        // ends once the last frame is in.
        for (int received = 0; received < kBatch;) {
            int32_t count = int32_t(frames.size());
            if (canRead(handle, frames.data(), &count, nullptr) != VYLAN_SUCCESS) {
                state.SkipWithError("read failed");
                break;
            }
            received += count;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    canClose(handle);
}
// Wall-clock time, because the CPU time of this thread would leave out its waits in canRead.
BENCHMARK(BM_FramesFromTheGateway)->Iterations(100)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FramesWrittenAndConfirmed(benchmark::State& state)
{
    const VYLAN_HANDLE handle = openGateway();
    if (handle == VYLAN_NO_HANDLE) {
        state.SkipWithError("no gateway net");
        return;
    }
    std::vector<CMSG> frames(100);
    // An id other than the 0x100 registered in openGateway, so this handle does not ask to read
    // the frames it writes.
    for (auto& frame : frames)
        frame.id = 0x123, frame.len = 8;
    for (auto _ : state) {
        // Set anew each time, as canWrite reports the number written through it; anything short of
        // 100 counts as a failure.
        int32_t count = int32_t(frames.size());
        if (canWrite(handle, frames.data(), &count, nullptr) != VYLAN_SUCCESS || count != int32_t(frames.size()))
            state.SkipWithError("write failed");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(frames.size()));
    canClose(handle);
}
BENCHMARK(BM_FramesWrittenAndConfirmed)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Has to run before the first canOpen, so that the registry values are in place when the net is
// opened. Returns an empty path, with no values written, when there is no scratch folder.
std::filesystem::path makeFolders()
{
    const std::filesystem::path folder = bench::makeScratchFolders("vylaneth-bench");
    if (folder.empty())
        return {};
    const auto instances = reg::Key::create(reg::Root::Machine, "Software\\Orvek\\CanInterfaces\\Ethernet").value;
    instances.setDword("Net0", kNet);
    instances.setString("PeerName0", "127.0.0.1");
    instances.setDword("PeerPort0", gateway->port());
    std::array<uint8_t, 32> logNets{};
    // One bit per net, 32 * 8 = 256 nets: net 60 is bit 4 of byte 7, so that byte becomes 0x10.
    logNets[kNet / 8] = uint8_t(1u << (kNet % 8));
    reg::Key::create(reg::Root::Machine, "Software\\Orvek\\VYLAN\\Plugins\\Vylaneth")
        .value.setBinary("LogNets", logNets);
    return folder;
}

}  // namespace

int main(int argc, char** argv)
{
    // Declared first, so it outlives all benchmarks that reach it through the global pointer.
    gatewaysim::GatewaySim simulator;
    gateway = &simulator;
    const auto folder = makeFolders();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
