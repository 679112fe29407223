#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/frame_records.h"

namespace processing::test {

struct GeneratedFrame {
    CapturedFrame frame{};
    FrameTimeRecord time{};
};

// Frame i: identifier 0x100 + i % 7 (every third one 29-bit), data from i,
// one millisecond apart from firstSecond on, numbered from firstNumber.
std::vector<GeneratedFrame> makeFrames(std::uint32_t count, std::uint32_t firstNumber = 1,
                                       std::int32_t firstSecond = 1700000000);

// Writes the frames with the log-file writer; with preTriggerFile the
// frames go to its pre-trigger companion, whose header carries the mark.
void writeLog(const std::filesystem::path& path, const std::vector<GeneratedFrame>& frames);
void writePreTriggerPair(const std::filesystem::path& path, const std::vector<GeneratedFrame>& before,
                         const std::vector<GeneratedFrame>& after);

}  // namespace processing::test
