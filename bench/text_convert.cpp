// Frames per second of binary-to-text conversion on one thread: a log of
// classic frames (11-bit and 29-bit, lengths 0 to 8, hardware time stamps,
// 10,000 frames per second of recording) converted to a text log in the
// temp folder, without ID descriptions or plug-in.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "processing/log_to_text.h"
#include "processing/log_writer.h"

namespace {

using namespace processing;

constexpr std::uint32_t kFrames = 500000;
constexpr std::uint32_t kBatch = 10000;

std::filesystem::path benchFolder()
{
    const auto folder = std::filesystem::temp_directory_path() / ("text_convert-" + std::to_string(::getpid()));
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

void BM_BinaryToText(benchmark::State& state)
{
    const auto folder = benchFolder();
    const std::string log = (folder / "bench.qrmlog").string();
    const std::string text = (folder / "bench.txt").string();
    std::string error;
    if (!writeLog(log, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    LogToTextOptions options;
    for (auto _ : state) {
        const LogToTextResult result = ConvertLogToText(log, text, options);
        if (!result.converted) {
            state.SkipWithError(result.message.c_str());
            break;
        }
        state.PauseTiming();
        std::filesystem::remove(result.destination);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BinaryToText)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
