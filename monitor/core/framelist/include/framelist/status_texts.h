#pragma once

// The texts of the main window's title and status panes, from plain values.

#include <cstdint>
#include <string>

namespace framelist {

struct TitleValues {
    std::int32_t net = 0;
    std::string board;  // board identification; "_" shows as " "
    std::string bitrateText;  // long text of the bit-rate word, or the entry name
    std::string detail;  // bit-rate details, may be empty
    bool running = false;
    bool staticView = false;
    bool listenOnly = false;
};
// "Net 1 | board | 500 kBit/s (detail) | STATIC - STOPPED - Lumora"
std::string FormatMainTitle(const TitleValues& values, const std::string& baseTitle);

// The run-time pane: "RUN    0:00:05h", "PAUSE", "STOP", "  FILES".
std::string FormatRunTimePane(std::int64_t seconds, bool running, bool paused, bool logView);

// "STATIC[12]" (with "LIMIT!" when a hash table is full) or "Fill:100(0.1%)".
std::string FormatFillPane(bool staticView, std::uint32_t count, std::uint32_t capacity, bool hashFull);

// "!Lost:3 Ff:1 Ct:0", "!Lost:3" or "Bus:ok".
std::string FormatLossPane(std::uint32_t lost, std::uint32_t fifoLost, std::uint32_t controllerLost,
                           const std::string& state);

// "Row 5" or "Row 5(25%)" (nothing for no row).
std::string FormatRowText(std::int32_t row, std::uint32_t count);

// "RelTime: 1500.000 (3 frames)" for the span of a selection.
std::string FormatRelTimeText(double milliseconds, std::int32_t frames);

// "Bus load :  12 %\nFrames/s:   340"
std::string FormatBusLoadText(double busLoad, double framesPerSecond, bool linMode);

}  // namespace framelist
