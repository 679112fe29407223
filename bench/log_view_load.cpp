// Loading a 10,000,000-frame binary log into the log-view store: frames per
// second of the load (the file is written once and read again from the page
// cache) and the memory the store holds per frame once loaded: its row
// index, and the growth of the resident set over the whole load. Then the
// reads of the loaded rows: every row in order (recalculating the delta
// times) and single rows at scattered places (as a sorted view shows them).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "processing/log_view_store.h"
#include "sample_log.h"

namespace {

using namespace processing;

constexpr std::uint32_t kFrames = 10000000;
constexpr std::uint32_t kScatteredReads = 200000;

// Resident set in bytes, from /proc/self/statm.
double residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The sample log, written once for all benchmarks and removed at exit.
class SampleLog {
public:
    SampleLog() : folder_(bench::makeRunFolder("log_view_load"))
    {
        if (!bench::writeSampleLog(path(), kFrames, error_))
            path_.clear();
    }
    ~SampleLog() { std::filesystem::remove_all(folder_); }
    SampleLog(const SampleLog&) = delete;
    SampleLog& operator=(const SampleLog&) = delete;

    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    std::filesystem::path folder_;
    std::string path_ = (folder_ / "bench.qrmlog").string();
    std::string error_;
};

const SampleLog& sampleLog()
{
    static const SampleLog log;
    return log;
}

bool load(benchmark::State& state, CLogViewStore& store)
{
    const SampleLog& log = sampleLog();
    std::string error = log.error();
    bool aborted = false;
    store.BeginLoad();
    if (log.path().empty() || !store.AddLogFile(log.path(), &aborted, {}, &error) || store.GetCount() != kFrames) {
        state.SkipWithError(error.c_str());
        return false;
    }
    store.EndLoad();
    return true;
}

void BM_LoadTenMillionFrames(benchmark::State& state)
{
    double indexBytes = 0;
    double residentGrowth = 0;
    for (auto _ : state) {
        const double before = residentBytes();
        CLogViewStore store;
        if (!load(state, store))
            break;
        residentGrowth = residentBytes() - before;
        indexBytes = static_cast<double>(store.IndexBytes());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
    state.counters["index_bytes_per_frame"] = indexBytes / kFrames;
    state.counters["resident_bytes_per_frame"] = residentGrowth / kFrames;
}
BENCHMARK(BM_LoadTenMillionFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecalculateDeltasOfTenMillionRows(benchmark::State& state)
{
    CLogViewStore store;
    if (!load(state, store))
        return;
    for (auto _ : state)
        store.RecalculateDeltas();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_RecalculateDeltasOfTenMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadScatteredRows(benchmark::State& state)
{
    CLogViewStore store;
    if (!load(state, store))
        return;
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> rows(0, kFrames - 1);
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < kScatteredReads; ++i) {
            CapturedFrame frame{};
            FrameTimeRecord time{};
            std::uint32_t count = 1;
            store.GetFrames(rows(random), false, &frame, &time, nullptr, nullptr, count, nullptr);
            benchmark::DoNotOptimize(frame);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kScatteredReads);
}
BENCHMARK(BM_ReadScatteredRows)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
