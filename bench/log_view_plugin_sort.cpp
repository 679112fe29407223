// Sorting 1,000,000 opened log rows through the frame list's sort context:
// rows per second by the identifier (a raw frame value) and by a column of
// the built-in DBC and CANopen plug-in with CANopen on, whose texts are
// asked of the plug-in for every row (and again for rows whose first eight
// characters tie). Each sort starts from the load order.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framelist/frame_columns.h"
#include "framelist/frame_sort_context.h"
#include "plugin_dbc/dbc_plugin.h"
#include "processing/log_view_store.h"
#include "sample_log.h"

namespace {

constexpr std::uint32_t kFrames = 1000000;

// CANopen services of several nodes.
bench::SampleFrameShape canopenFrame(std::uint32_t n)
{
    static const std::uint32_t kIds[] = {0x181, 0x1A0, 0x585, 0x605, 0x705, 0x085, 0x000, 0x080, 0x283, 0x3A2};
    return {kIds[n % 10], 8};
}

// The plug-in's display columns as the frame list asks for them.
class PluginCells final : public framelist::FramePluginColumns {
public:
    explicit PluginCells(plugins::CPlugin& plugin) : plugin_(plugin) { }
    int DisplayColumnCount() const override { return static_cast<int>(plugin_.DisplayColumns().size()); }
    bool HandlesFd() const override { return plugin_.HandlesCanFd(); }
    std::vector<framelist::PluginCellText> Format(const FrameTimeRecord& time, const CapturedFrame& frame,
                                                  const std::uint8_t*, bool) override
    {
        CapturedFrame copy = frame;
        FrameTimeRecord timeCopy = time;
        CPluginContext context{};
        context.size = sizeof context;
        context.flags = LUMORA_CONTEXT_CELLS | LUMORA_CONTEXT_SCROLLING_VIEW;
        context.frame = &copy;
        context.timeRecord = &timeCopy;
        std::uint32_t count = 0;
        PluginColumnValue* values = nullptr;
        std::vector<framelist::PluginCellText> texts;
        if (plugin_.Entries().getDisplay(&context, &count, &values) && values)
            for (std::uint32_t i = 0; i < count; ++i)
                texts.push_back({values[i].text ? values[i].text : "", 0});
        return texts;
    }

private:
    plugins::CPlugin& plugin_;
};

struct Fixture {
    std::filesystem::path folder = bench::makeRunFolder("log_view_plugin_sort");
    plugins::CDbcPlugin plugin;
    processing::CLogViewStore store;
    std::string error;

    Fixture()
    {
        const auto profile = folder / "bench.qrmini";
        std::ofstream(profile) << "[Lumora::Orvek::CLS_CDBCPlugin]\nCANopen=1\n";
        plugins::PluginLoadOptions options;
        options.profilePath = profile.string();
        if (!plugin.Load(options)) {
            error = plugin.ErrorText();
            return;
        }
        const std::string log = (folder / "bench.qrmlog").string();
        bool aborted = false;
        store.BeginLoad();
        if (!bench::writeSampleLog(log, kFrames, error, canopenFrame) || !store.AddLogFile(log, &aborted, {}, &error) ||
            store.GetCount() != kFrames)
            error = error.empty() ? "the log did not load" : error;
        store.EndLoad();
    }
    ~Fixture()
    {
        plugin.Unload();
        std::filesystem::remove_all(folder);
    }
};

void sortBy(benchmark::State& state, int column)
{
    Fixture fixture;
    if (!fixture.error.empty()) {
        state.SkipWithError(fixture.error.c_str());
        return;
    }
    PluginCells cells(fixture.plugin);
    framelist::CMonitorSortContext context;
    context.SetPlugin(&cells);
    fixture.store.SetSortContext(&context);
    std::string error;
    for (auto _ : state) {
        fixture.store.Sort(column, false, error);
        state.PauseTiming();
        fixture.store.Sort(-1, false, error);
        state.ResumeTiming();
    }
    state.counters["rows/s"] =
        benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SortByIdentifier(benchmark::State& state)
{
    sortBy(state, framelist::kColumnId);
}

void BM_SortByPluginColumn(benchmark::State& state)
{
    sortBy(state, framelist::kStandardColumns);
}

}  // namespace

BENCHMARK(BM_SortByIdentifier)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SortByPluginColumn)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
