// Loading a 10,000,000-frame binary log into the log-view store: frames per
// second of the load (the file is written once and read again from the page
// cache) and the memory the store holds per frame once loaded: its row
// index, and the growth of the resident set over the whole load.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "processing/log_view_store.h"
#include "processing/log_writer.h"

namespace {

using namespace processing;

constexpr std::uint32_t kFrames = 10000000;
constexpr std::uint32_t kBatch = 10000;

std::filesystem::path benchFolder()
{
    const auto folder = std::filesystem::temp_directory_path() / ("log_view_load-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

bool writeLog(const std::string& path, std::string& error)
{
    CLogFileWriter writer(nullptr, nullptr, nullptr);
    LogWriterSettings settings;
    settings.path = path;
    settings.overwrite = true;
    settings.runInfo.programVersion = {8, 73};
    if (!writer.Open(settings, &error))
        return false;
    std::vector<CapturedFrame> frames(kBatch);
    std::vector<FrameTimeRecord> times(kBatch);
    std::vector<std::uint8_t> out(kOutputBytesPerFrame * kBatch);
    for (std::uint32_t done = 0; done < kFrames; done += kBatch) {
        for (std::uint32_t i = 0; i < kBatch; ++i) {
            const std::uint32_t n = done + i;
            frames[i] = CapturedFrame{};
            frames[i].id = (n % 3 == 0) ? (kIdFlag29Bit | (n * 2654435761u & kIdNumberMask)) : (n & 0x7FF);
            frames[i].len = static_cast<std::uint8_t>(n % 9);
            for (int b = 0; b < 8; ++b)
                frames[i].data[b] = static_cast<std::uint8_t>(n * 7 + b * 31);
            times[i] = {static_cast<std::int32_t>(1700000000 + n / kBatch),
                        static_cast<std::uint16_t>(i / 10),
                        static_cast<std::uint16_t>(i % 1000),
                        static_cast<std::uint16_t>(kTimeHardware | (n % 9)),
                        0,
                        100,
                        n + 1};
        }
        if (!writer.WriteFrames(frames.data(), FrameRecordMode::OwnTime, sizeof(CapturedFrame), out.data(), out.size(),
                                0, times.data(), kBatch, false)) {
            error = writer.LastError();
            return false;
        }
    }
    return writer.Close(true);
}

// Resident set in bytes, from /proc/self/statm.
double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void BM_LoadTenMillionFrames(benchmark::State& state)
{
    const auto folder = benchFolder();
    const std::string log = (folder / "bench.qrmlog").string();
    std::string error;
    if (!writeLog(log, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    double indexBytes = 0;
    double residentGrowth = 0;
    for (auto _ : state) {
        const double before = residentBytes();
        CLogViewStore store;
        store.BeginLoad();
        bool aborted = false;
        if (!store.AddLogFile(log, &aborted, {}, &error) || store.GetCount() != kFrames) {
            state.SkipWithError(error.c_str());
            break;
        }
        store.EndLoad();
        residentGrowth = residentBytes() - before;
        indexBytes = static_cast<double>(store.IndexBytes());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
    state.counters["index_bytes_per_frame"] = indexBytes / kFrames;
    state.counters["resident_bytes_per_frame"] = residentGrowth / kFrames;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadTenMillionFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
