#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/frame_records.h"

// Texts of VYLAN event frames, shared by the frame list and the text logs.
namespace processing {

// 0 "ok" (index 1), 64 "WARN!" (2), 128 "PASSIVE!" (3), 192 "OFF!" (4),
// any other "UNKNOWN!" (0).
const char* ControllerStateName(std::uint8_t state, int* index = nullptr);

// The text of an event frame (identifier bit 30) of the given data length:
// controller state, bit-rate change, error capture (decoded for the
// controller type of the log) and bus load. None for other frames and for
// events without such a text.
std::optional<std::string> FormatEventText(const CapturedFrame& frame, std::uint32_t length,
                                           std::uint8_t controllerType, bool linMode = false);

}  // namespace processing
