#pragma once

#include <cstdint>

#include "core/frame_records.h"
#include "lumora/plugin_api.h"

// What the two built-in plug-ins share for the signal view: the rows of a
// VYLAN event frame and the time-of-day text of a frame.
namespace plugins {

// Row buffers of the value and raw columns hold their capacity in bytes in
// their first 16-bit word on entry; the decoder needs at least this much.
inline constexpr std::uint16_t kEventRowMinimum = 50;
inline constexpr int kEventRowLimit = 18;

// Marks a row buffer with its capacity, as the decoder expects it.
void PrepareDetailRowBuffer(char* buffer, std::uint16_t capacity);

// Fills labels (fixed texts), values and raw values of an event frame
// (identifier bit 30; frame = 72-byte record) and the lines it needs. The
// title holder's row 0 gets the event's title when its row count is not 0.
// False when a row buffer is missing or too small, or a column has fewer
// rows than the event needs.
bool DecodeEventDetail(const CapturedFrame& frame, PluginDetailColumn* titleHolder, PluginDetailColumn* labels,
                       PluginDetailColumn* values, PluginDetailColumn* raw, std::uint32_t* lineCount, bool linMode);

// "%H:%M:%S.mmm" of the local time, with ".uuu" for hardware time stamps;
// "??:??:??.???" for an unknown time. buffer holds at least 128 bytes.
char* FormatFrameTime(char* buffer, const FrameTimeRecord& time);

}  // namespace plugins
