#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/frame_records.h"

// Tool-tip texts of frame-list cells and the check of typed identifiers.
namespace processing {

struct CellDetailOptions {
    bool allBytes = false;  // explain data bytes beyond the frame's length too
    bool fdHint = false;  // point at the CAN FD plug-in for long CAN FD frames
    bool linMode = false;
};

// The tool-tip text of a cell of the frame list: column 1 (trigger marks), 5
// (identifier), 6 (attributes) and 8..15 (data bytes); nothing for other
// columns or data bytes the frame does not have. timeFlags are the time
// record's flags; their low byte is the data length.
std::optional<std::string> FormatCellDetailText(int column, std::uint16_t timeFlags, const CapturedFrame& frame,
                                                const CellDetailOptions& options);

inline constexpr int kIdTextValid = 0;
inline constexpr int kIdTextInvalid = 255;

// 0 when the text is an identifier for the mode (C integer of any base,
// empty reads as 0, "0x" alone allowed), 255 otherwise; the two values are
// the edit's text colours (black, red).
int ValidateIdText(std::string_view text, bool ext29, bool linMode);

}  // namespace processing
