#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/frame_records.h"

// Reading frame lines of text logs, saved-frames files and send lists back
// into frames: the one parser of the monitor's send list, its log import,
// the plotter and the replay tool.
namespace processing {

// What the send list keeps beside a frame.
struct SendAttributes {
    std::uint8_t ext29 = 0;
    std::uint8_t remote = 0;
    std::uint8_t fd = 0;
    std::uint8_t noBitrateSwitch = 0;
    std::uint8_t dFlag = 0;  // "d": the frame asks not to be retransmitted
    std::uint8_t batchMark = 0;
    std::uint8_t cyclicMark = 0;
    std::uint8_t counterSet = 0;  // field 9 names a counter mode, so counterMode 0 is "-c8"
    std::uint32_t cycle = 0;
    std::uint32_t counterMode = 0;  // index of CounterModeName, 0 when none names it
};
static_assert(sizeof(SendAttributes) == 16);

// The date of lines that show only the time of day.
struct BaseDate {
    int year = 0;  // e.g. 2024
    int month = 0;  // 1..12
    int day = 0;  // 1..31
};

// Parses one tab-separated line. isLog (in/out) becomes true at an "[F1"
// line before any frame; event lines are accepted only in logs. state
// (in/out) becomes 1 at the first frame of a log. Time stamps are read as
// local time minus offsetSeconds, on baseDate when the line has no date
// (seconds 0 without one). Every output may be null. False for lines that
// are no frame lines.
bool ParseSavedFrameLine(std::string_view line, bool* isLog, int* state, CapturedFrame* frame, FrameTimeRecord* time,
                         SendAttributes* attributes, std::string* description, const BaseDate* baseDate,
                         std::int32_t offsetSeconds);

}  // namespace processing
