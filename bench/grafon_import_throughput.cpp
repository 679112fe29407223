// Frames per second of grafon-engine's log import, process start included:
// a binary log of 1,000,000 frames on 32 identifiers written by the
// monitor's log writer, and the text log the monitor converts it to.
// Usage: grafon_import_throughput [frames]

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/frame_records.h"
#include "grafon_bench_support.h"
#include "processing/log_writer.h"
#include "processing/trigger_settings.h"

namespace {

constexpr int kCurves = 32;
constexpr int kFirstId = 0x100;
constexpr std::uint32_t kChunk = 10000;

// Fills and writes the log in chunks whose buffers are reused, so memory use does not grow with
// the number of frames. The result is false if opening, writing or closing fails.
bool writeLog(const std::filesystem::path& path, long frames)
{
    processing::CTriggerSettings trigger;
    processing::CLogFileWriter writer(nullptr, nullptr, &trigger);
    processing::LogWriterSettings settings;
    settings.path = path.string();
    settings.overwrite = true;
    settings.runInfo.netNumber = 42;
    settings.runInfo.programVersion = {8, 73};
    std::string message;
    if (!writer.Open(settings, &message))
        return false;
    std::vector<CapturedFrame> chunk(kChunk);
    std::vector<FrameTimeRecord> times(kChunk);
    // Room for a full chunk at the writer's output size per frame; a larger kChunk enlarges it
    // too.
    std::vector<std::uint8_t> out(processing::kOutputBytesPerFrame * kChunk);
    for (long done = 0; done < frames;) {
        // The last chunk holds only what is left: 25,000 frames are written as 10,000, 10,000 and
        // 5,000.
        const auto count = std::uint32_t(std::min<long>(kChunk, frames - done));
        for (std::uint32_t i = 0; i < count; ++i) {
            // The frame's number in the whole log, so identifiers, data and times run on across
            // chunk borders.
            const long n = done + i;
            chunk[i] = CapturedFrame{};
            chunk[i].id = std::uint32_t(kFirstId + n % kCurves);
            chunk[i].len = 8;
            // Stores the frame number with its low byte first; frame 300 begins with 0x2C and
            // 0x01.
            for (int b = 0; b < 8; ++b)
                chunk[i].data[b] = std::uint8_t(n >> (b * 8));
            times[i] = FrameTimeRecord{};
            // Frames are 100 microseconds apart, split over three fields: frame 12,345 lies 1.2345
            // s after the first, as 1 second, 234 milliseconds and 500 microseconds.
            times[i].seconds = 1700000000 + std::int32_t(n / 10000);
            times[i].milliseconds = std::uint16_t(n / 10 % 1000);
            times[i].microseconds = std::uint16_t(n % 10 * 100);
            times[i].flags = 8 | kTimeHardware;
            times[i].frameNumber = std::uint32_t(n + 1);
        }
        if (!writer.WriteFrames(chunk.data(), processing::FrameRecordMode::OwnTime, sizeof(CapturedFrame), out.data(),
                                out.size(), 0, times.data(), count, false))
            return false;
        done += count;
    }
    return writer.Close(true);
}

// Measures from before the fork until the program has been waited for. A failed import is marked
// in the printed line and does not stop the benchmark, so the other format is still measured.
void timeImport(const char* kind, const std::filesystem::path& project, const std::filesystem::path& log, long frames,
                const std::filesystem::path& out)
{
    using namespace grafon_bench;
    const double start = nowSeconds();
    const int code = run({programPath("grafon-engine"), "import", project.string(), log.string(), out.string()});
    const double seconds = secondsSince(start);
    std::printf("%s import of %ld frames (%.1f MB): %.3f s, %.0f frames/s%s\n", kind, frames,
                double(std::filesystem::file_size(log)) / 1e6, seconds, double(frames) / seconds,
                code == 0 ? "" : " (failed)");
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace grafon_bench;
    const long frames = argc > 1 ? std::atol(argv[1]) : 1000000;
    const auto folder = makeFolders();
    // Project and log share kCurves and kFirstId, so each frame of the log belongs to a curve.
    const auto project = writeCurveProject(folder, kCurves, kFirstId);
    const auto log = folder / "bench.qrmlog";
    if (!writeLog(log, frames)) {
        std::fprintf(stderr, "cannot write the log\n");
        return 1;
    }
    // Has to run before the text import, which reads the bench.txt it leaves beside the binary
    // log. The conversion is not timed.
    if (run({programPath("Lumora"), "--convert", log.string()}) != 0) {
        std::fprintf(stderr, "cannot convert the log\n");
        return 1;
    }
    // Both imports use the same project and the same frames but separate output files, so their
    // rates can be compared.
    timeImport("binary", project, log, frames, folder / "binary.gfndat");
    timeImport("text", project, folder / "bench.txt", frames, folder / "text.gfndat");
    std::error_code ignored;
    // The overload with an error code does not throw, so a failed removal cannot spoil results
    // already printed.
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
