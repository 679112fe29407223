// Frames per second that a LabVIEW project with 2,000 objects takes in from
// another process on net 42: the peer (vibridge_peer) writes 200,000 frames
// over ids 1..2000, each carrying its sequence number; the time runs until
// every object holds the last frame of its id, which also shows none lost
// on the way to it. Fresh settings and runtime folders of its own.

#include "scratch_folders.h"
#include "vibridge/vibridge.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

constexpr int32_t kNet = 42;
constexpr int kObjects = 2000;
constexpr long kFrames = 200'000;

std::filesystem::path binFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

std::string writeProject(const std::filesystem::path& folder)
{
    const auto path = folder / "bench.cpj";
    std::ofstream out(path);
    out << "[CANObjects]\n";
    for (int id = 1; id <= kObjects; ++id)
        out << id << " 8\n";
    return path.string();
}

// The objects that hold the last frame of their id.
int currentObjects()
{
    int current = 0;
    for (uint32_t id = 1; id <= kObjects; ++id) {
        uint32_t len = 0;
        uint8_t data[8];
        int32_t error = 0;
        uint64_t timestamp = 0;
        if (CanObjectPoll(kNet, id, &len, data, &error, &timestamp) != VYLAN_SUCCESS)
            continue;
        uint64_t sequence = 0;
        std::memcpy(&sequence, data, sizeof sequence);
        // The last frame of id n carries the highest sequence s with s % 2000 == n - 1.
        current += sequence == static_cast<uint64_t>(kFrames - kObjects + (id - 1));
    }
    return current;
}

void BM_ProjectTakesInFrames(benchmark::State& state)
{
    const auto project = writeProject(std::filesystem::path(std::getenv("ORVEK_CONFIG_DIR")));
    for (auto _ : state) {
        int32_t net = kNet, objects = 0, signals = 0, slot = 0;
        uint32_t baud = 2;
        uint64_t frequency = 0;
        if (CanProjectOpen(project.c_str(), &net, &baud, &frequency, &objects, &signals, &slot) != VYLAN_SUCCESS) {
            state.SkipWithError("cannot open the project");
            return;
        }
        const std::string peer = (binFolder() / "vibridge_peer").string();
        const std::string netText = std::to_string(kNet), frames = std::to_string(kFrames),
                          ids = std::to_string(kObjects);
        char flood[] = "flood";
        char* argv[] = {const_cast<char*>(peer.c_str()),   const_cast<char*>(netText.c_str()), flood,
                        const_cast<char*>(frames.c_str()), const_cast<char*>(ids.c_str()),     nullptr};
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        if (posix_spawn(&pid, peer.c_str(), nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start vibridge_peer");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (currentObjects() < kObjects && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const int current = currentObjects();
        state.counters["objects_current"] = current;
        if (current < kObjects || status != 0) {
            std::fprintf(stderr, "vibridge_rx: %d of %d objects hold their last frame after %.2f s, peer status %d\n",
                         current, kObjects, seconds, status);
            state.SkipWithError("frames lost");
        }
        state.SetIterationTime(seconds);
        state.counters["frames_per_s"] = kFrames / seconds;
        CanProjectClose(slot);
    }
}
BENCHMARK(BM_ProjectTakesInFrames)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const auto folder = bench::makeScratchFolders("vibridge-bench");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
