/*
 * Turns one frame and its time record into the texts and styles of the standard columns.
 * FormatFrameColumns empties the cells and then fills them column by column through the small
 * helpers. A short text is written into the cell's own buffer, while a longer one is only pointed
 * to through external: a literal, an entry of the description map or the caller's eventText. The
 * caller must therefore keep the map and eventText alive and unchanged for as long as it uses the
 * cells.
 */
#include "framelist/frame_columns.h"

#include "processing/frame_texts.h"
#include "processing/id_description_map.h"
#include "processing/text_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace framelist {

namespace {

// Two delta values are marks instead of times: the largest 32-bit number stands for an overflow,
// and -2147483647 leaves the cell empty.
constexpr std::int32_t kDeltaOverflow = 0x7FFFFFFF;
constexpr std::int32_t kDeltaNone = static_cast<std::int32_t>(0x80000001u);

[[gnu::format(printf, 2, 3)]] void put(FrameCell& cell, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A text too long for the cell is cut and still ends with a null.
    std::vsnprintf(cell.text, sizeof cell.text, format, args);
    va_end(args);
}

void setStyle(FrameCell& cell, std::uint32_t style)
{
    cell.styled = true;
    cell.style = style;
}

bool isLongFdWithoutPlugin(const FrameTimeRecord& time, const FrameColumnOptions& options)
{
    return IsFdFrame(time) && FrameDataLength(time) > 8 && !options.fdPluginBound;
}

void formatFrameNumber(const FrameTimeRecord& time, const CapturedFrame& frame, FrameCell& cell)
{
    if (frame.lost)
        put(cell, "%lu - %d lost", static_cast<unsigned long>(time.frameNumber), frame.lost);
    else
        put(cell, "%lu", static_cast<unsigned long>(time.frameNumber));
    // Attribute 0x04 wins over a bookmark when a frame has both.
    if (frame.attributes & 0x04)
        setStyle(cell, kStyleHighlighted);
    else if (frame.attributes & kAttributeBookmark)
        setStyle(cell, kStyleBookmark);
}

void formatTriggerMarks(const CapturedFrame& frame, FrameCell& cell)
{
    // 0x60 is the start and end bits together, so it needs its own case. Combinations not listed
    // leave the cell empty.
    switch (frame.len & kLenTriggerMarks) {
    case 0x20:
        put(cell, "S");
        setStyle(cell, kStyleTriggerStart);
        break;
    case 0x40:
        put(cell, "E");
        setStyle(cell, kStyleTriggerEnd);
        break;
    case 0x60:
        put(cell, "T");
        break;
    case 0xA0:
        put(cell, "N");
        break;
    default:
        break;
    }
}

void formatDelta(const FrameTimeRecord& time, FrameCell& cell)
{
    const std::int32_t delta = time.delta;
    // Without a hardware time the delta is shown as a plain whole number, with -1 as "=0".
    if (!(time.flags & kTimeHardware)) {
        if (delta == -1)
            put(cell, "=0");
        else
            put(cell, "%d", delta);
        return;
    }
    // Hardware deltas count thousandths: 1500 gives "1.500" and -1500 gives "!! -- 1.500". Both
    // marks are tested before the sign, because kDeltaNone is itself negative and would otherwise
    // print as a time.
    if (delta == kDeltaOverflow)
        put(cell, ">> 2147483.647");
    else if (delta == kDeltaNone)
        return;
    else if (delta < 0)
        put(cell, "!! -- %d.%03d", -delta / 1000, -delta % 1000);
    else
        put(cell, "%d.%03d", delta / 1000, delta % 1000);
}

void formatId(const CapturedFrame& frame, const FrameColumnOptions& options, FrameCell& cell)
{
    const std::uint32_t id = frame.id & kIdNumberMask;
    const bool ext29 = frame.id & kIdFlag29Bit;
    const bool remote = frame.len & kLenRemote;
    // Id 0x1A shows as "  26" in decimal, "01A" as an 11-bit id and "0000001A" as a 29-bit one.
    if (!options.hexIds)
        put(cell, "%4d", static_cast<int>(id));
    else if (ext29)
        put(cell, "%08X", id);
    else
        put(cell, "%03X", id);
    if (frame.id & kIdFlagEvent)
        setStyle(cell, kStyleEvent);
    else
        setStyle(cell, ext29 ? (remote ? kStyleId29Remote : kStyleId29) : (remote ? kStyleId11Remote : kStyleId11));
}

void formatAttributes(const FrameTimeRecord& time, const CapturedFrame& frame, const FrameColumnOptions& options,
                      FrameCell& cell)
{
    // The letters are appended in a fixed order, so a 29-bit FD frame without bit-rate switch
    // reads "LF-B". The style is set for FD frames alone.
    std::string letters;
    if (frame.id & kIdFlag29Bit)
        letters += 'L';
    if (frame.len & kLenRemote)
        letters += options.linMode ? 'H' : 'R';
    if (frame.id & kIdFlagEvent)
        letters += 'E';
    if (IsFdFrame(time)) {
        letters += 'F';
        if (time.flags & kTimeFdNoBitrateSwitch)
            letters += "-B";
        if (time.flags & kTimeFdLastReservedFF)
            letters += 'P';
        setStyle(cell, kStyleFd);
    }
    put(cell, "%s", letters.c_str());
}

void formatDataText(const CapturedFrame& frame, std::uint32_t length, FrameCell& cell)
{
    std::uint32_t i = 0;
    // Spaces and control bytes become "_", so that each byte keeps one visible place and a zero
    // byte doesn't end the text early. Bytes from 0x80 up pass unchanged.
    for (; i < length && i < 8; ++i)
        cell.text[i] = frame.data[i] >= 0x21 ? static_cast<char>(frame.data[i]) : '_';
    cell.text[i] = '\0';
}

}  // namespace

// The number of data bytes that may be read from the frame, which can differ from the length shown
// in column L. A remote frame has a length but no data, and a classic length field above 8 still
// gives 8.
std::uint32_t StoredDataLength(const FrameTimeRecord& time, const CapturedFrame& frame)
{
    if (IsFdFrame(time))
        return std::min<std::uint32_t>(FrameDataLength(time), 64);
    if (frame.len & kLenRemote)
        return 0;
    return std::min<std::uint32_t>(frame.len & kLenDlcMask, 8);
}

void FormatFrameColumns(const FrameTimeRecord& time, const CapturedFrame& frame, const FrameColumnOptions& options,
                        FrameCells& cells, std::string& eventText)
{
    // The cells are replaced before eventText is cleared, since cells from an earlier call may
    // point into it. The reset also drops old styles, which the helpers set but don't take back.
    cells = FrameCells{};
    eventText.clear();
    const bool event = frame.id & kIdFlagEvent;
    const std::uint32_t length = StoredDataLength(time, frame);

    formatFrameNumber(time, frame, cells[kColumnFrameNumber]);
    formatTriggerMarks(frame, cells[kColumnTrigger]);
    put(cells[kColumnAbsoluteTime], "%s",
        processing::FormatAbsTime(time, processing::CurrentTimeDisplaySettings()).c_str());
    formatDelta(time, cells[kColumnRelTime]);

    FrameCell& description = cells[kColumnDescription];
    // Gives the test further down a valid string to look at when no lookup takes place.
    description.external = "";
    if (event || options.descriptions) {
        // Events have their names even when no description file is loaded.
        static const processing::CIdDescriptionMap noDescriptions;
        const processing::CIdDescriptionMap& map = options.descriptions ? *options.descriptions : noDescriptions;
        description.external =
            map.Lookup(frame.id & kIdNumberMask, frame.id & kIdFlag29Bit, frame.len & kLenRemote, event);
    }
    // The hint gives way to a description found in the map.
    if (!event && !*description.external && isLongFdWithoutPlugin(time, options))
        description.external = "<No CAN FD Plugin>";

    formatId(frame, options, cells[kColumnId]);
    formatAttributes(time, frame, options, cells[kColumnAttributes]);
    // Taken from the frame itself, not from the stored length, so a remote frame still shows the
    // length it asks for. In LIN mode a zero length leaves the cell blank.
    const std::uint32_t shownLength = IsFdFrame(time) ? FrameDataLength(time) : frame.len & kLenDlcMask;
    if (!(options.linMode && shownLength == 0))
        put(cells[kColumnLength], "%u", shownLength);
    // There are eight data columns, so the bytes of a long FD frame after the eighth are not shown
    // here.
    for (std::uint32_t i = 0; i < length && i < 8; ++i)
        put(cells[kColumnFirstData + i], "%02X", frame.data[i]);

    FrameCell& text = cells[kColumnText];
    if (event) {
        if (auto eventLine = processing::FormatEventText(frame, length, options.controllerType, options.linMode)) {
            // The pointer is taken after the move, from the caller's string; the local result is
            // gone when this block ends.
            eventText = std::move(*eventLine);
            text.external = eventText.c_str();
        }
    } else if (isLongFdWithoutPlugin(time, options)) {
        text.external = "Enable CAN FD plugin to view the full message";
    } else {
        formatDataText(frame, length, text);
    }
}

}  // namespace framelist
