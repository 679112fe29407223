// Frames per second of binary-to-text conversion on one thread with the
// built-in DBC and CANopen plug-in decoding every frame (CANopen columns,
// the signal count and eight signal/value pairs of a DBC file); and, per
// frame, the plug-in's display call and the text line alone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "plugin_dbc/dbc_plugin.h"
#include "plugin_host/conversion_plugin.h"
#include "processing/log_to_text.h"
#include "processing/text_log.h"
#include "sample_log.h"

namespace {

using namespace processing;

constexpr std::uint32_t kFrames = 500000;

// Eight signals in two byte orders, scaled, with value texts.
void writeDbc(const std::filesystem::path& path)
{
    std::ofstream out(path);
    out << "VERSION \"\"\n\nBU_: A B\n\n";
    for (unsigned id = 0x181; id < 0x181 + 64; ++id) {
        out << "BO_ " << id << " Pdo" << id << ": 8 A\n"
            << " SG_ Speed : 0|16@1+ (0.5,0) [0|0] \"rpm\" B\n"
            << " SG_ Temp : 16|8@1+ (1,-40) [0|0] \"degC\" B\n"
            << " SG_ Gear : 24|4@1+ (1,0) [0|0] \"\" B\n"
            << " SG_ Flag : 28|1@1+ (1,0) [0|0] \"\" B\n"
            << " SG_ Pressure : 39|16@0+ (1,0) [0|0] \"kPa\" B\n"
            << " SG_ Level : 48|8@1- (0.25,0) [0|0] \"%\" B\n"
            << " SG_ Mode : 56|4@1+ (1,0) [0|0] \"\" B\n"
            << " SG_ Spare : 60|4@1+ (1,0) [0|0] \"\" B\n\n";
        out << "VAL_ " << id << " Gear 0 \"Neutral\" 1 \"First\" 2 \"Second\" ;\n";
    }
}

// CANopen and PDO identifiers, eight data bytes each.
bench::SampleFrameShape canopenFrame(std::uint32_t n)
{
    static const std::uint32_t kIds[] = {0x181, 0x1A0, 0x585, 0x605, 0x705, 0x085, 0x000, 0x080};
    return {kIds[n % 8], 8};
}

// The plug-in loaded with DBC and CANopen decoding on, in a run folder of
// its own that goes with it.
struct LoadedPlugin {
    std::filesystem::path folder = bench::makeRunFolder("plugin_convert");
    plugins::CDbcPlugin plugin;
    ConversionPlugin conversion;
    bool loaded = false;

    LoadedPlugin()
    {
        writeDbc(folder / "bench.dbc");
        const auto profile = folder / "bench.qrmini";
        std::ofstream(profile) << "[Lumora::Orvek::CLS_CDBCPlugin]\nDBC=1\nCANopen=1\nSettings="
                               << (folder / "bench.dbc").string() << "\n";
        plugins::PluginLoadOptions options;
        options.profilePath = profile.string();
        loaded = plugin.Load(options);
        if (loaded)
            conversion = plugins::MakeConversionPlugin(plugin);
    }
    ~LoadedPlugin() { std::filesystem::remove_all(folder); }
    LoadedPlugin(const LoadedPlugin&) = delete;
    LoadedPlugin& operator=(const LoadedPlugin&) = delete;

    // Whether the benchmark can run; it is skipped with the reason otherwise.
    bool usable(benchmark::State& state) const
    {
        if (!loaded)
            state.SkipWithError(plugin.ErrorText().c_str());
        return loaded;
    }
};

// The context a text conversion calls the plug-in's display with.
CPluginContext conversionContext(CapturedFrame& frame, FrameTimeRecord& time)
{
    CPluginContext context{};
    context.size = sizeof context;
    context.contextValue = 2;
    context.flags = LUMORA_CONTEXT_CELLS | LUMORA_CONTEXT_TEXT_CONVERSION;
    context.frame = &frame;
    context.timeRecord = &time;
    return context;
}

void BM_BinaryToTextWithDbcCanopenPlugin(benchmark::State& state)
{
    LoadedPlugin loaded;
    const std::string log = (loaded.folder / "bench.qrmlog").string();
    const std::string text = (loaded.folder / "bench.txt").string();
    std::string error;
    if (!loaded.usable(state))
        return;
    if (!bench::writeSampleLog(log, kFrames, error, canopenFrame)) {
        state.SkipWithError(error.c_str());
        return;
    }
    LogToTextOptions options;
    options.plugin = &loaded.conversion;
    for (auto _ : state) {
        const LogToTextResult result = ConvertLogToText(log, text, options);
        if (!result.converted) {
            state.SkipWithError(result.message.c_str());
            break;
        }
        std::filesystem::remove(result.destination);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(BM_BinaryToTextWithDbcCanopenPlugin)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DisplayCallPerFrame(benchmark::State& state)
{
    LoadedPlugin loaded;
    if (!loaded.usable(state))
        return;
    CapturedFrame frame{};
    frame.len = 8;
    FrameTimeRecord time{1700000000, 0, 0, kTimeHardware | 8, 0, 100, 1};
    CPluginContext context = conversionContext(frame, time);
    std::uint32_t n = 0;
    for (auto _ : state) {
        frame.id = canopenFrame(n).id;
        frame.data[0] = static_cast<std::uint8_t>(n++);
        std::uint32_t count = 0;
        PluginColumnValue* values = nullptr;
        benchmark::DoNotOptimize(loaded.conversion.entries.getDisplay(&context, &count, &values));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_DisplayCallPerFrame);

// The text line of one frame with the plug-in's cells, per frame.
void BM_FrameLinePerFrame(benchmark::State& state)
{
    LoadedPlugin loaded;
    if (!loaded.usable(state))
        return;
    CapturedFrame frame{};
    frame.id = 0x181;
    frame.len = 8;
    for (std::uint8_t i = 0; i < 8; ++i)
        frame.data[i] = static_cast<std::uint8_t>(i * 37);
    FrameTimeRecord time{1700000000, 0, 0, kTimeHardware | 8, 0, 100, 1};
    CPluginContext context = conversionContext(frame, time);
    std::uint32_t count = 0;
    PluginColumnValue* values = nullptr;
    loaded.conversion.entries.getDisplay(&context, &count, &values);
    TextLogContext textContext;
    textContext.plugin = &loaded.conversion;
    FrameLineFormatter formatter(textContext);
    std::string out;
    out.reserve(1 << 20);
    for (auto _ : state) {
        if (out.size() > (1 << 19))
            out.clear();
        ++time.frameNumber;
        time.delta += 7;
        formatter.Format(out, time, frame, values, count);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FrameLinePerFrame);

}  // namespace

BENCHMARK_MAIN();
