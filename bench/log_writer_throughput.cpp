// Frames per second the log-file writer stores to a log file in the temp
// folder, for classic (CMSG_T, 38-byte records) and CAN FD frames (CMSG_X
// with 64 data bytes, 98-byte records), in receive-thread batches of 1000.
// A ring of three split files keeps the disk use bounded.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "processing/log_writer.h"
#include "vylan/vylan.h"

namespace {

using namespace processing;

// Frames go to the writer in groups of this many, so one benchmark iteration is one WriteFrames
// call for 1000 frames, and the rates below scale by it.
constexpr std::uint32_t kBatch = 1000;

std::filesystem::path benchFolder()
{
    // The process number keeps the folders of runs at the same time apart.
    const auto folder =
        std::filesystem::temp_directory_path() / ("log_writer_throughput-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

template <typename Record>
void writeFrames(benchmark::State& state, std::uint16_t timeFlags)
{
    const auto folder = benchFolder();
    CLogFileWriter writer(nullptr, nullptr, nullptr);
    LogWriterSettings settings;
    settings.path = (folder / "bench").string();
    settings.overwrite = true;
    // One split file takes 200 batches; three files of 98-byte records come to about 59 MB.
    settings.splitFrames = 200000;
    settings.ringFiles = 3;
    settings.runInfo.programVersion = {8, 73};
    std::string message;
    if (!writer.Open(settings, &message)) {
        state.SkipWithError((message + ": " + writer.LastError()).c_str());
        return;
    }

    // Frames, times and the output buffer are built once before the loop, so the timing covers
    // WriteFrames alone. Each batch therefore repeats frame numbers 1 to 1000.
    std::vector<Record> frames(kBatch);
    std::vector<FrameTimeRecord> times(kBatch);
    for (std::uint32_t i = 0; i < kBatch; ++i) {
        frames[i].id = static_cast<std::int32_t>(i & 0x7FF);
        // Stays 8 for CAN FD too; the FD record size is worked out from timeFlags, where the
        // caller has put 64.
        frames[i].len = 8;
        times[i] = {1700000000, static_cast<std::uint16_t>(i % 1000), 0, timeFlags, 0, 10, i + 1};
    }
    std::vector<std::uint8_t> out(kOutputBytesPerFrame * kBatch);
    for (auto _ : state) {
        if (!writer.WriteFrames(frames.data(), FrameRecordMode::OwnTime, sizeof(Record), out.data(), out.size(), 0,
                                times.data(), kBatch, false)) {
            state.SkipWithError(writer.LastError().c_str());
            break;
        }
    }
    // Closing comes before the folder goes and lies outside the timed loop.
    writer.Close(true);
    std::filesystem::remove_all(folder);
    // Bytes are counted as records only: 1000 CAN FD frames make 98,000 bytes per iteration.
    const std::size_t recordSize = (timeFlags & kTimeFd) ? logFdFrameRecordSize(timeFlags) : kLogFrameRecordSize;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBatch);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBatch * recordSize);
}

void BM_ClassicFrames(benchmark::State& state)
{
    writeFrames<CMSG_T>(state, kTimeHardware | 8);
}
void BM_CanFdFrames(benchmark::State& state)
{
    writeFrames<CMSG_X>(state, kTimeHardware | kTimeFd | 64);
}

BENCHMARK(BM_ClassicFrames)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CanFdFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
