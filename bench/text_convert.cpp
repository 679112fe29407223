// Frames per second of binary-to-text conversion on one thread: a log of
// classic frames (11-bit and 29-bit, lengths 0 to 8, hardware time stamps,
// 10,000 frames per second of recording) converted to a text log in the
// temp folder, without ID descriptions or plug-in.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "processing/log_to_text.h"
#include "sample_log.h"

namespace {

using namespace processing;

constexpr std::uint32_t kFrames = 500000;

void BM_BinaryToText(benchmark::State& state)
{
    const auto folder = bench::makeRunFolder("text_convert");
    const std::string log = (folder / "bench.qrmlog").string();
    const std::string text = (folder / "bench.txt").string();
    std::string error;
    if (!bench::writeSampleLog(log, kFrames, error)) {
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
