#pragma once

// The texts of the frame list's 17 standard columns for one frame, formatted
// into fixed cells without allocation (error-event summaries excepted).

#include "core/frame_records.h"

#include <array>
#include <cstdint>
#include <string>

namespace processing {
class CIdDescriptionMap;
}

namespace framelist {

constexpr int kStandardColumns = 17;
constexpr int kColumnFrameNumber = 0;
constexpr int kColumnTrigger = 1;
constexpr int kColumnAbsoluteTime = 2;
constexpr int kColumnRelTime = 3;
constexpr int kColumnDescription = 4;
constexpr int kColumnId = 5;
constexpr int kColumnAttributes = 6;
constexpr int kColumnLength = 7;
constexpr int kColumnFirstData = 8;
constexpr int kColumnText = 16;

// Styles the list maps to colours and icons.
enum CellStyle : std::uint32_t {
    kStyleId11 = 0,
    kStyleId11Remote = 1,
    kStyleId29 = 2,
    kStyleId29Remote = 3,
    kStyleEvent = 4,
    kStyleFd = 5,
    kStyleTriggerStart = 7,
    kStyleTriggerEnd = 8,
    kStyleHighlighted = 9,
    kStyleBookmark = 10,
};

struct FrameCell {
    char text[52] = {};
    const char* external = nullptr;  // a text kept elsewhere (description, event summary)
    bool styled = false;
    std::uint32_t style = 0;

    const char* Text() const { return external ? external : text; }
};
using FrameCells = std::array<FrameCell, kStandardColumns>;

struct FrameColumnOptions {
    bool hexIds = true;
    bool linMode = false;
    bool fdPluginBound = false;  // a plug-in that shows CAN FD payloads is bound
    std::uint8_t controllerType = 0;  // for error-event summaries
    const processing::CIdDescriptionMap* descriptions = nullptr;  // null: none loaded
};

// Fills the 17 cells; eventText keeps an error-event summary the text cell
// points at, so it must live as long as the cells.
void FormatFrameColumns(const FrameTimeRecord& time, const CapturedFrame& frame, const FrameColumnOptions& options,
                        FrameCells& cells, std::string& eventText);

// The number of data bytes a stored frame carries (0 for remote requests).
std::uint32_t StoredDataLength(const FrameTimeRecord& time, const CapturedFrame& frame);

}  // namespace framelist
