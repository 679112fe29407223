// Frames per second of binary-to-text conversion on one thread with the
// built-in DBC and CANopen plug-in decoding every frame (CANopen columns,
// the signal count and eight signal/value pairs of a DBC file); and the
// plug-in's display call alone, per frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugin_dbc/dbc_plugin.h"
#include "plugin_host/conversion_plugin.h"
#include "processing/log_to_text.h"
#include "processing/log_writer.h"

namespace {

using namespace processing;

constexpr std::uint32_t kFrames = 500000;
constexpr std::uint32_t kBatch = 10000;

std::filesystem::path benchFolder()
{
    const auto folder = std::filesystem::temp_directory_path() / ("plugin_convert-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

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

bool writeLog(const std::string& path, std::string& error)
{
    CLogFileWriter writer(nullptr, nullptr, nullptr);
    LogWriterSettings settings;
    settings.path = path;
    settings.overwrite = true;
    settings.runInfo.programVersion = {8, 23};
    if (!writer.Open(settings, &error))
        return false;
    std::vector<CapturedFrame> frames(kBatch);
    std::vector<FrameTimeRecord> times(kBatch);
    std::vector<std::uint8_t> out(kOutputBytesPerFrame * kBatch);
    static const std::uint32_t kIds[] = {0x181, 0x1A0, 0x585, 0x605, 0x705, 0x085, 0x000, 0x080};
    for (std::uint32_t done = 0; done < kFrames; done += kBatch) {
        for (std::uint32_t i = 0; i < kBatch; ++i) {
            const std::uint32_t n = done + i;
            frames[i] = CapturedFrame{};
            frames[i].id = kIds[n % 8];
            frames[i].len = 8;
            for (int b = 0; b < 8; ++b)
                frames[i].data[b] = static_cast<std::uint8_t>(n * 7 + b * 31);
            times[i] = {static_cast<std::int32_t>(1700000000 + n / kBatch),
                        static_cast<std::uint16_t>(i / 10),
                        static_cast<std::uint16_t>(i % 1000),
                        static_cast<std::uint16_t>(kTimeHardware | 8),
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

// The plug-in loaded with DBC and CANopen decoding on.
struct LoadedPlugin {
    plugins::CDbcPlugin plugin;
    ConversionPlugin conversion;
    bool loaded = false;

    explicit LoadedPlugin(const std::filesystem::path& folder)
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
};

void BM_BinaryToTextWithDbcCanopenPlugin(benchmark::State& state)
{
    const auto folder = benchFolder();
    const std::string log = (folder / "bench.qrmlog").string();
    const std::string text = (folder / "bench.txt").string();
    std::string error;
    LoadedPlugin loaded(folder);
    if (!loaded.loaded || !writeLog(log, error)) {
        state.SkipWithError(loaded.loaded ? error.c_str() : loaded.plugin.ErrorText().c_str());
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
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BinaryToTextWithDbcCanopenPlugin)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DisplayCallPerFrame(benchmark::State& state)
{
    const auto folder = benchFolder();
    LoadedPlugin loaded(folder);
    if (!loaded.loaded) {
        state.SkipWithError(loaded.plugin.ErrorText().c_str());
        return;
    }
    CapturedFrame frame{};
    frame.len = 8;
    FrameTimeRecord time{1700000000, 0, 0, kTimeHardware | 8, 0, 100, 1};
    CPluginContext context{};
    context.size = sizeof context;
    context.contextValue = 2;
    context.flags = LUMORA_CONTEXT_CELLS | LUMORA_CONTEXT_TEXT_CONVERSION;
    context.frame = &frame;
    context.timeRecord = &time;
    static const std::uint32_t kIds[] = {0x181, 0x1A0, 0x585, 0x605, 0x705, 0x085, 0x000, 0x080};
    std::uint32_t n = 0;
    for (auto _ : state) {
        frame.id = kIds[n % 8];
        frame.data[0] = static_cast<std::uint8_t>(n++);
        std::uint32_t count = 0;
        PluginColumnValue* values = nullptr;
        benchmark::DoNotOptimize(loaded.conversion.entries.getDisplay(&context, &count, &values));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DisplayCallPerFrame);

}  // namespace

BENCHMARK_MAIN();
