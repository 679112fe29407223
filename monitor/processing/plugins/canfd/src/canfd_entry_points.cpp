/*
 * Answers the host's calls for the CAN FD plug-in: it states its identity and features, describes
 * one column, and turns captured frames into cell text, tool tips and rows of a detail view.
 * Version has to run before GetDisplay, because it records whether the host offers CAN FD and
 * GetDisplay shows nothing without that. The results are pointers into one static State, so a
 * later call overwrites what an earlier one returned. Lengths come from the time record's flags,
 * not from the frame's len byte.
 */
#include "plugin_canfd/canfd_entry_points.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/frame_records.h"
#include "plugin_decoders/event_detail.h"

namespace plugins::canfd {

namespace {

constexpr std::uint16_t kTimeFd = 0x0100;
constexpr std::uint16_t kTimePassive = 0x0200;
constexpr std::uint16_t kTimeNoBitrateSwitch = 0x0400;
constexpr int kDetailRows = 20;
constexpr std::size_t kHexRow = 80;
constexpr std::size_t kTextRow = 50;

// One set for the program.
struct State {
    PluginColumnInfo column{};
    PluginColumnValue value{};
    char cellText[256]{};
    char toolTip[500]{};
    // Set by Version and read by GetDisplay; GetDetailText works without it.
    bool fdOffered = false;
    PluginDetailInfo detail{};
    PluginDetailColumn frameColumn{};
    PluginDetailColumn labelColumn{};
    PluginDetailColumn textColumn{};
    PluginDetailColumn hexColumn{};
    // Row 0 is the heading, row 1 the identifier, row 2 the time or "Send list", row 3 the frame
    // number and length.
    char frameRows[4][128]{};
    char textRows[kDetailRows][kTextRow]{};
    char hexRows[kDetailRows][kHexRow]{};
};

State& state()
{
    static State s;
    return s;
}

// Appends after the text already in the buffer, which must be null-terminated. Text that does not
// fit is cut off, and a full buffer stays as it is, so callers need not track the space left.
__attribute__((format(printf, 3, 4))) void appendTo(char* buffer, std::size_t size, const char* format, ...)
{
    const std::size_t used = std::strlen(buffer);
    if (used + 1 >= size)
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer + used, size - used, format, args);
    va_end(args);
}

// The low byte of the flags is the length. The cap of 64 is what keeps the loops over the data and
// the unchecked writes in cellText within their bounds.
std::uint32_t lengthOf(const FrameTimeRecord& time)
{
    const std::uint32_t length = time.flags & 0xFF;
    return length > 64 ? 64 : length;
}

void toolTipText(const CapturedFrame& frame, std::uint32_t length)
{
    State& s = state();
    s.toolTip[0] = 0;
    appendTo(s.toolTip, sizeof s.toolTip, "%s", length == 0 ? "CAN FD: no data" : "CAN FD data:");
    for (std::uint32_t i = 0; i < length; ++i) {
        if (i % 16 == 0) {
            if (length <= 16)
                appendTo(s.toolTip, sizeof s.toolTip, "\n   ");
            else
                appendTo(s.toolTip, sizeof s.toolTip, "\n%02Xh:", i);
        }
        if (i % 8 == 0)
            appendTo(s.toolTip, sizeof s.toolTip, " ");
        appendTo(s.toolTip, sizeof s.toolTip, "%02X ", frame.data[i]);
    }
}

void cellText(const CapturedFrame& frame, std::uint32_t length, bool sendList)
{
    State& s = state();
    char* out = s.cellText;
    static const char kHex[] = "0123456789ABCDEF";
    // Written without bounds checks: 64 bytes need 128 digits, 8 group spaces and the extra one
    // after byte 31, 137 characters in all, which leaves room in the 256 for the length suffix.
    for (std::uint32_t i = 0; i < length; ++i) {
        *out++ = kHex[frame.data[i] >> 4];
        *out++ = kHex[frame.data[i] & 15];
        if (i % 8 == 7)
            *out++ = ' ';
        if (i == 31)
            *out++ = ' ';
    }
    *out = 0;
    if (!sendList)
        appendTo(s.cellText, sizeof s.cellText, " [len:%2d]", int(length));
}

// Gives the event decoder 18 rows to fill, within the kDetailRows buffers of each column.
void prepareEventColumns()
{
    State& s = state();
    s.labelColumn.rowCount = s.textColumn.rowCount = s.hexColumn.rowCount = 18;
    for (int i = 0; i < 18; ++i) {
        PrepareDetailRowBuffer(s.textRows[i], kTextRow);
        PrepareDetailRowBuffer(s.hexRows[i], kHexRow);
    }
}

// Among the FD lengths above 8 only 12, 20 and 24 end inside a row, so only these need a label of
// their own here and in secondLabel.
const char* firstLabel(std::uint32_t length)
{
    if (length <= 8)
        return "data byte  0-7";
    return length == 12 ? "data byte  0-11" : "data byte  0-15";
}

const char* secondLabel(std::uint32_t length)
{
    if (length == 20)
        return "data byte 16-19";
    return length == 24 ? "data byte 16-23" : "data byte 16-31";
}

// Fills three parallel columns with a row per 16 bytes. Length 0 gives no rows, and the loop does
// not run either.
void byteRows(const CapturedFrame& frame, std::uint32_t length, bool fd)
{
    State& s = state();
    const std::uint32_t rows = length == 0 ? 0 : (length - 1) / 16 + 1;
    s.labelColumn.rowCount = s.textColumn.rowCount = s.hexColumn.rowCount = rows;
    static const char* const kLaterLabels[] = {"data byte 32-47", "data byte 48-63"};
    if (rows > 0)
        s.labelColumn.rows[0] = firstLabel(length);
    if (rows > 1)
        s.labelColumn.rows[1] = secondLabel(length);
    for (std::uint32_t r = 2; r < rows; ++r)
        s.labelColumn.rows[r] = kLaterLabels[r - 2];
    const std::uint32_t unit = fd ? 16 : 8;
    // Rounds up to a full row, of 16 bytes for FD and 8 for classic frames, and fills the hex
    // column with "--". An FD frame of 20 bytes runs to (20 + 15) / 16 * 16 = 32, so places 20 to
    // 31 show dashes; a classic one of 3 bytes runs to 8.
    const std::uint32_t end = (length + unit - 1) / unit * unit;
    int row = -1;
    for (std::uint32_t k = 0; k < end; ++k) {
        if (k % 16 == 0) {
            if (++row >= kDetailRows)
                break;
            char* hex = s.hexRows[row];
            char* text = s.textRows[row];
            hex[0] = text[0] = 0;
            if (fd)
                std::snprintf(hex, kHexRow, "%02Xh: ", k);
            else
                std::snprintf(hex, kHexRow, "     ");
            std::snprintf(text, kTextRow, "%s", row == 0 ? "(text:) " : "        ");
        }
        char* hex = s.hexRows[row];
        char* text = s.textRows[row];
        if (k % 16 == 8)
            appendTo(hex, kHexRow, " ");
        if (k < length) {
            appendTo(hex, kHexRow, "%02X ", frame.data[k]);
            const std::uint8_t c = frame.data[k];
            // Bytes outside printable ASCII become "_", so each byte keeps one place in the text
            // column.
            appendTo(text, kTextRow, "%c", c < 0x20 || c > 0x7E ? '_' : char(c));
        } else {
            appendTo(hex, kHexRow, "-- ");
        }
    }
}

}  // namespace

uint32_t Version(PluginVersionInfo* info)
{
    // A smaller structure comes from a host with another layout, so it is left untouched; the
    // return value is 1 all the same.
    if (info->size < sizeof(PluginVersionInfo))
        return 1;
    info->name = "CAN FD";
    info->publisher = "Orvek";
    info->version = "01.10";
    info->description = "Internal CAN FD";
    state().fdOffered = info->hostCapabilities & LUMORA_HOST_CAN_FD;
    // Only features the host offers are claimed, and they are added to the flags already set.
    if (info->hostCapabilities & LUMORA_HOST_CAN_FD)
        info->featureFlags |= LUMORA_HOST_CAN_FD;
    if (info->hostCapabilities & LUMORA_HOST_SIGNAL_VIEW)
        info->featureFlags |= LUMORA_HOST_SIGNAL_VIEW;
    return 1;
}

uint32_t Init(PluginInitInfo* info)
{
    if (info->size < sizeof(PluginInitInfo))
        return 1;
    State& s = state();
    s.column = {};
    s.column.size = sizeof s.column;
    s.column.title = "FD Data";
    s.column.longTitle = "FD";
    s.column.widthPixels = 300;
    s.column.widthChars = 192;
    s.column.flags = LUMORA_COLUMN_FIXED_FONT | LUMORA_COLUMN_EDITABLE;
    info->columnCount = 1;
    // Points to static storage, so the column description outlives this call; another Init
    // rewrites it.
    info->columns = &s.column;
    info->initFlags |= LUMORA_INIT_DETAIL_VIEW | LUMORA_INIT_CAN_FD;
    return 1;
}

uint32_t GetDisplay(CPluginContext* context, uint32_t* count, PluginColumnValue** values)
{
    // Returns before count and values are set, so the caller must not read them after this 0.
    if (context->contextValue == LUMORA_CONTEXT_INDEX_BACKGROUND_CONVERSION)
        return 0;
    State& s = state();
    s.value = {};
    s.value.size = sizeof s.value;
    s.value.text = s.cellText;
    s.value.toolTip = s.toolTip;
    *count = 1;
    *values = &s.value;
    if (!s.fdOffered)
        return 0;
    const auto& time = *static_cast<const FrameTimeRecord*>(context->timeRecord);
    const auto& frame = *static_cast<const CapturedFrame*>(context->frame);
    const std::uint32_t flags = context->flags;
    // A classic frame has nothing to show, except that a tool tip asked for in the static view
    // says "n/a".
    if (!(time.flags & kTimeFd)) {
        if ((flags & LUMORA_CONTEXT_TOOL_TIP) && (flags & LUMORA_CONTEXT_STATIC_VIEW)) {
            std::snprintf(s.toolTip, sizeof s.toolTip, "n/a");
            return 1;
        }
        return 0;
    }
    const std::uint32_t length = lengthOf(time);
    // A request for cells takes precedence: the tool tip is built only when the cells flag is
    // absent.
    if (!(flags & LUMORA_CONTEXT_CELLS)) {
        if (!(flags & LUMORA_CONTEXT_TOOL_TIP))
            return 0;
        toolTipText(frame, length);
        return 1;
    }
    if (flags & (LUMORA_CONTEXT_TEXT_CONVERSION | 0x8u))
        return 0;
    cellText(frame, length, flags & LUMORA_CONTEXT_SEND_LIST);
    return 1;
}

uint32_t GetDetailText(CPluginContext* context, PluginDetailInfo** detail)
{
    State& s = state();
    s.detail = {};
    s.detail.size = sizeof s.detail;
    s.detail.columnCount = 4;
    s.detail.columns[0] = &s.frameColumn;
    s.detail.columns[1] = &s.labelColumn;
    s.detail.columns[2] = &s.textColumn;
    s.detail.columns[3] = &s.hexColumn;
    // Set again on each call because the event decoder may point rows at texts of its own.
    for (int i = 0; i < 4; ++i)
        s.frameColumn.rows[i] = s.frameRows[i];
    for (int i = 0; i < kDetailRows; ++i) {
        s.textColumn.rows[i] = s.textRows[i];
        s.hexColumn.rows[i] = s.hexRows[i];
    }
    *detail = &s.detail;
    const auto& time = *static_cast<const FrameTimeRecord*>(context->timeRecord);
    const auto& frame = *static_cast<const CapturedFrame*>(context->frame);
    // The low 29 bits are the identifier, 0x20000000 marks the 29-bit format and 0x40000000 an
    // event. 0x20000185 thus shows as "Id29:0x00000185 (389)".
    const std::uint32_t id = frame.id & 0x1FFFFFFF;
    const bool id29 = frame.id & 0x20000000;
    const std::uint32_t length = lengthOf(time);
    s.frameColumn.rowCount = 4;
    std::snprintf(s.frameRows[1], sizeof s.frameRows[1], "%s:0x%0*X (%d)", id29 ? "Id29" : "Id", id29 ? 8 : 3, id,
                  int(id));
    if (context->flags & LUMORA_CONTEXT_SEND_LIST)
        std::snprintf(s.frameRows[2], sizeof s.frameRows[2], "Send list");
    else
        FormatFrameTime(s.frameRows[2], time);
    std::snprintf(s.frameRows[3], sizeof s.frameRows[3], "FrameNo:%d Len:%d", int(time.frameNumber), int(length));

    if (frame.id & 0x40000000) {
        s.frameRows[0][0] = 0;
        prepareEventColumns();
        const bool decoded = DecodeEventDetail(frame, &s.frameColumn, &s.labelColumn, &s.textColumn, &s.hexColumn,
                                               &s.detail.lineCount, false);
        if (!decoded)
            s.labelColumn.rowCount = s.textColumn.rowCount = s.hexColumn.rowCount = 0;
        // If row 0 still points to our own empty buffer, the decoder supplied no heading, so a
        // general one takes its place.
        if (!decoded || s.frameColumn.rows[0] == s.frameRows[0]) {
            s.frameColumn.rowCount = 4;
            s.frameColumn.rows[0] = "<VYLAN Event>";
        }
        return 1;
    }
    const bool fd = time.flags & kTimeFd;
    // Needed here as well, because it sets the row counts and labels that an earlier event may
    // have left different.
    byteRows(frame, length, fd);
    std::snprintf(s.frameRows[0], sizeof s.frameRows[0], "[%s-bit%s%s%s%s]", id29 ? "29" : "11",
                  (frame.len & 0x10) ? "|RTR" : "", fd ? "|FD" : "", (time.flags & kTimeNoBitrateSwitch) ? "-BRS" : "",
                  (time.flags & kTimePassive) ? "|PASSIVE" : "");
    return 1;
}

}  // namespace plugins::canfd
