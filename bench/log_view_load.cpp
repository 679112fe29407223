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

#include "processing/log_view_store.h"
#include "sample_log.h"

namespace {

using namespace processing;

constexpr std::uint32_t kFrames = 10000000;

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
    const auto folder = bench::makeRunFolder("log_view_load");
    const std::string log = (folder / "bench.qrmlog").string();
    std::string error;
    if (!bench::writeSampleLog(log, kFrames, error)) {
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
