#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/frame_records.h"

namespace processing::test {

// The frames of the known log: classic, 29-bit, remote, CAN FD with and
// without bit-rate switch, events, an unknown time stamp and trigger marks.
struct KnownFrame {
    CapturedFrame frame;
    FrameTimeRecord time;
};
std::vector<KnownFrame> knownFrames();

// Writes the known log with the real log-file writer: header, board
// information, frames, bit-rate records, statistics, pause and resume, an
// identifier filter. The frames' time stamps fall on 2023-11-14 (UTC).
void writeKnownLog(const std::filesystem::path& path);

// The ID description file used with the known log.
void writeKnownIdDescriptions(const std::filesystem::path& path);

// Runs the test process in UTC so that times print the same everywhere.
void useUtc();

}  // namespace processing::test
