/*
 * Builds predictable CAN frames in memory and sends them through CLogFileWriter, so the loading
 * tests read files laid out by the writer itself. writeLog and writePreTriggerPair share their
 * settings and the writeAll loop, and both throw std::runtime_error when opening or writing fails.
 * The pre-trigger variant patches its companion's header after the writer has closed it.
 */
#include "generated_logs.h"

#include <fstream>
#include <stdexcept>

#include "processing/log_writer.h"
#include "processing/trigger_settings.h"

namespace processing::test {

namespace {

bool writeAll(CLogFileWriter& writer, const std::vector<GeneratedFrame>& frames, bool toPreTrigger)
{
    // Room for one frame is enough, since each WriteFrames call below passes a batch of one.
    std::vector<std::uint8_t> out(kOutputBytesPerFrame);
    for (const GeneratedFrame& f : frames)
        if (!writer.WriteFrames(&f.frame, FrameRecordMode::OwnTime, sizeof f.frame, out.data(), out.size(), 0, &f.time,
                                1, toPreTrigger))
            return false;
    return true;
}

LogWriterSettings settingsFor(const std::filesystem::path& path)
{
    LogWriterSettings settings;
    settings.path = path.string();
    settings.overwrite = true;
    settings.runInfo.programVersion = {8, 73};
    return settings;
}

}  // namespace

std::vector<GeneratedFrame> makeFrames(std::uint32_t count, std::uint32_t firstNumber, std::int32_t firstSecond)
{
    std::vector<GeneratedFrame> frames(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        GeneratedFrame& f = frames[i];
        // i = 3 gives 0x103 with the 29-bit flag, i = 4 a plain 0x104; the identifier pattern
        // repeats after 21 frames.
        f.frame.id = 0x100 + i % 7 + (i % 3 == 0 ? kIdFlag29Bit : 0);
        f.frame.len = 8;
        for (std::uint8_t k = 0; k < 8; ++k)
            f.frame.data[k] = static_cast<std::uint8_t>(i + k);
        // Frame i = 2500 gets firstSecond + 2 and 500 milliseconds.
        f.time.seconds = firstSecond + static_cast<std::int32_t>(i / 1000);
        f.time.milliseconds = static_cast<std::uint16_t>(i % 1000);
        f.time.flags = 8;
        f.time.delta = 1000;
        f.time.frameNumber = firstNumber + i;
    }
    return frames;
}

void writeLog(const std::filesystem::path& path, const std::vector<GeneratedFrame>& frames)
{
    CTriggerSettings trigger;
    CLogFileWriter writer(nullptr, nullptr, &trigger);
    if (!writer.Open(settingsFor(path)) || !writeAll(writer, frames, false) || !writer.Close(true))
        throw std::runtime_error("cannot write " + path.string());
}

void writePreTriggerPair(const std::filesystem::path& path, const std::vector<GeneratedFrame>& before,
                         const std::vector<GeneratedFrame>& after)
{
    CTriggerSettings trigger;
    CLogFileWriter writer(nullptr, nullptr, &trigger);
    LogWriterSettings settings = settingsFor(path);
    // Must be set before Open, which reads the settings; the frames in before go to the companion
    // file.
    settings.preTrigger = true;
    if (!writer.Open(settings) || !writeAll(writer, before, true) || !writeAll(writer, after, false))
        throw std::runtime_error("cannot write " + path.string());
    const std::string preTriggerName = writer.PreTriggerFileName();
    writer.Close(true);
    // The pre-trigger mark of the header (offset 890).
    std::fstream file(preTriggerName, std::ios::in | std::ios::out | std::ios::binary);
    // Opening with in and out together keeps the existing content, so a single byte of the header
    // is replaced.
    file.seekp(890);
    file.put(1);
}

}  // namespace processing::test
