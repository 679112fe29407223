/*
 * Turns ids, data bytes and microsecond times into frame records and writes them to a log in
 * batches. fdFrame builds on classicFrame and changes only the length byte, whose FD bit
 * writeMonitorLog later reads to choose the length rule and the time flags. A failed open, write
 * or close ends in an empty string.
 */
#include "test_logs.h"

#include <algorithm>

#include "processing/log_writer.h"

namespace replay::test {

namespace {

// Finds the smallest DLC whose payload holds length bytes: 10 bytes give DLC 9, which stands for
// 12. length must not exceed 64, the largest CAN FD payload, because the loop stops only at a DLC
// that is big enough.
std::uint8_t fdDlc(std::size_t length)
{
    std::uint8_t dlc = 0;
    while (processing::canFdDataLength(dlc) < length)
        ++dlc;
    return dlc;
}

}  // namespace

LoggedFrame classicFrame(std::uint32_t id, std::vector<std::uint8_t> data, std::int64_t timeUs)
{
    LoggedFrame f;
    f.record.id = static_cast<std::int32_t>(id);
    f.record.len = static_cast<std::uint8_t>(data.size());
    // data must fit into record.data, as its size alone decides how much is copied.
    std::copy(data.begin(), data.end(), f.record.data);
    f.timeUs = timeUs;
    return f;
}

LoggedFrame fdFrame(std::uint32_t id, const std::vector<std::uint8_t>& data, std::int64_t timeUs)
{
    LoggedFrame f = classicFrame(id, data, timeUs);
    // Replaces the plain byte count with a DLC. With 10 data bytes the DLC says 12, and the last
    // two are zero because record starts out zeroed.
    f.record.len = static_cast<std::uint8_t>(VYLAN_LEN_FD | fdDlc(data.size()));
    return f;
}

std::string writeMonitorLog(const std::string& path, const std::vector<LoggedFrame>& frames, std::uint32_t bitrateWord,
                            std::int32_t net)
{
    using namespace processing;
    CLogFileWriter writer(nullptr, nullptr, nullptr);
    LogWriterSettings settings;
    settings.path = path;
    settings.overwrite = true;
    settings.runInfo.programVersion = {kLogFormatMajor, kLogFormatMinor};
    settings.runInfo.bitrateWord = bitrateWord;
    settings.runInfo.bitrateText = "500.0";
    settings.runInfo.netNumber = net;
    if (!writer.Open(settings))
        return {};
    // Sized for a full batch and reused by each WriteFrames call.
    std::vector<std::uint8_t> out(kOutputBytesPerFrame * kMaxFramesPerWrite);
    for (std::size_t first = 0; first < frames.size(); first += kMaxFramesPerWrite) {
        const std::size_t count = std::min<std::size_t>(kMaxFramesPerWrite, frames.size() - first);
        std::vector<CMSG_X> records(count);
        std::vector<FrameTimeRecord> times(count);
        for (std::size_t i = 0; i < count; ++i) {
            const LoggedFrame& f = frames[first + i];
            records[i] = f.record;
            const bool fd = (f.record.len & VYLAN_LEN_FD) != 0;
            const std::uint8_t length = fd ? canFdDataLength(f.record.len & 0x0F) : logFrameDataLength(f.record.len);
            std::uint16_t flags = kTimeHardware | length;
            if (fd)
                flags |= kTimeFd | (f.noBitrateSwitch ? kTimeFdNoBitrateSwitch : 0);
            // Splits the time into seconds, milliseconds and microseconds: 1234567 becomes 1, 234
            // and 567. The last field numbers the frames from 1 and runs on across batches, since
            // it is built from first and not from i alone.
            times[i] = {static_cast<std::int32_t>(f.timeUs / 1000000),
                        static_cast<std::uint16_t>(f.timeUs / 1000 % 1000),
                        static_cast<std::uint16_t>(f.timeUs % 1000),
                        flags,
                        0,
                        0,
                        static_cast<std::uint32_t>(first + i + 1)};
        }
        if (!writer.WriteFrames(records.data(), FrameRecordMode::OwnTime, sizeof(CMSG_X), out.data(), out.size(), 0,
                                times.data(), static_cast<std::uint32_t>(count), false))
            return {};
    }
    // Fetched while the writer is still open; the name can differ from path by an added extension.
    const std::string written = writer.MainFileName();
    return writer.Close(true) ? written : std::string();
}

}  // namespace replay::test
