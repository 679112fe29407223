/*
 * Generates synthetic binary logs for benchmarks, and a per-process folder to keep them in. The
 * log is built batch by batch in reused buffers: a callback chooses each frame's identifier and
 * length, while payload and time follow from the frame's number. Each finished batch goes to
 * CLogFileWriter, and the first failed write ends the run.
 */
#include "sample_log.h"

#include <unistd.h>

#include <vector>

#include "processing/log_writer.h"

namespace bench {

using namespace processing;

std::filesystem::path makeRunFolder(const char* name)
{
    const auto folder = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

SampleFrameShape mixedClassicFrame(std::uint32_t n)
{
    // Every third frame, starting with 0, gets a 29-bit identifier scattered by the
    // multiplication, which wraps at 32 bits; n = 10 gives the 11-bit identifier 10 and length 1.
    return {(n % 3 == 0) ? (kIdFlag29Bit | (n * 2654435761u & kIdNumberMask)) : (n & 0x7FF),
            static_cast<std::uint8_t>(n % 9)};
}

bool writeSampleLog(const std::string& path, std::uint32_t frameCount, std::string& error,
                    const SampleFrameShapes& shapes)
{
    constexpr std::uint32_t kBatch = 10000;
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
    // Each pass writes a full batch, so frameCount should be a multiple of kBatch: 500,000 takes
    // 50 passes.
    for (std::uint32_t done = 0; done < frameCount; done += kBatch) {
        for (std::uint32_t i = 0; i < kBatch; ++i) {
            const std::uint32_t n = done + i;
            const SampleFrameShape shape = shapes(n);
            frames[i] = CapturedFrame{};
            frames[i].id = shape.id;
            frames[i].len = shape.length;
            for (int b = 0; b < 8; ++b)
                frames[i].data[b] = static_cast<std::uint8_t>(n * 7 + b * 31);
            // For n = 25,004, i is 5,004: the seconds are 1700000002 and the next field is 500,
            // which steps once per ten frames.
            times[i] = {static_cast<std::int32_t>(1700000000 + n / kBatch),
                        static_cast<std::uint16_t>(i / 10),
                        static_cast<std::uint16_t>(i % 1000),
                        static_cast<std::uint16_t>(kTimeHardware | shape.length),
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

}  // namespace bench
