// Frame lines and column titles of the text log.
#include <algorithm>
#include <cstring>

#include "processing/text_format.h"
#include "processing/frame_texts.h"
#include "processing/id_description_map.h"
#include "processing/plugin_binding.h"
#include "processing/text_log.h"
#include "text_out.h"
#include "text_time.h"

namespace processing {

namespace {

// Plug-in texts for the description and text columns are cut to this length; the plug-in's own
// display columns are not.
constexpr std::size_t kInternalTextLimit = 50;
// For this value appendDelta writes an empty column, which the line parser reads back as the same
// value.
constexpr std::int32_t kDeltaUnknownHardware = static_cast<std::int32_t>(0x80000001u);

bool hasDescriptionSource(const TextLogContext& context)
{
    return (context.idMap && context.idMap->IsLoaded()) ||
           (context.plugin && !context.plugin->columns.retitled.empty());
}

// The names the plug-in gives the two standard columns it retitles, or none.
bool pluginNamesColumns(const TextLogContext& context, bool longTitles, std::string& description, std::string& text)
{
    if (!context.plugin || context.plugin->columns.retitled.empty())
        return false;
    const auto& retitled = context.plugin->columns.retitled;
    // Falls back to the short title when a long one is wanted but not given.
    const auto nameOf = [longTitles](const RetitledColumn& c) {
        return longTitles && !c.longTitle.empty() ? c.longTitle : c.title;
    };
    // The first retitled column stands for the description and the second, if there is one, for
    // the text.
    description = nameOf(retitled[0]);
    text = retitled.size() > 1 ? nameOf(retitled[1]) : std::string();
    return !description.empty() || !text.empty();
}

// The masked bits 0x20, 0x40, 0x60 and 0xA0 have a letter; other combinations leave the column
// blank.
const char* triggerMarkLetter(std::uint8_t len)
{
    switch (len & kLenTriggerMarks) {
    case 0x20:
        return "S";
    case 0x40:
        return "E";
    case 0x60:
        return "T";
    case 0xA0:
        return "N";
    default:
        return "";
    }
}

// Software deltas are printed as whole numbers, hardware deltas as milliseconds with three
// decimals. The marks for zero, clamped and negative values must match what the parser of saved
// lines looks for.
void appendDelta(TextOut& o, const FrameTimeRecord& time)
{
    const std::int32_t delta = time.delta;
    if (!(time.flags & kTimeHardware)) {
        if (delta == -1)
            o.text("             =0");
        else
            o.number(delta, 15);
        o.tab();
        return;
    }
    if (delta == kDeltaLimit) {
        o.text(">> 2147483.647");
    } else if (delta == kDeltaUnknownHardware) {
    } else {
        if (delta < 0)
            o.text("!! -- ");
        // Widened to 64 bits before the sign is turned, because the lowest 32-bit value has no
        // positive counterpart in 32 bits.
        const std::int64_t magnitude = delta < 0 ? -std::int64_t{delta} : delta;
        // A delta of 1234567 prints as 1234.567, and the zero padding keeps 1005 from becoming
        // 1.5.
        o.number(magnitude / 1000, 11).ch('.').zeroPadded(static_cast<std::uint32_t>(magnitude % 1000), 3);
    }
    o.tab();
}

void appendAttributes(TextOut& o, const FrameTimeRecord& time, const CapturedFrame& frame)
{
    // At most six letters occur together, "LEF-BP", because R is left out for FD frames; this is
    // also the width of the column.
    char letters[12];
    std::size_t n = 0;
    const bool fd = time.flags & kTimeFd;
    if (frame.id & kIdFlag29Bit)
        letters[n++] = 'L';
    if (!fd && (frame.len & kLenRemote))
        letters[n++] = 'R';
    if (frame.id & kIdFlagEvent)
        letters[n++] = 'E';
    if (fd) {
        letters[n++] = 'F';
        if (time.flags & kTimeFdNoBitrateSwitch) {
            letters[n++] = '-';
            letters[n++] = 'B';
        }
        if (time.flags & kTimeFdLastReservedFF)
            letters[n++] = 'P';
    }
    o.left(std::string_view(letters, n), 6).tab();
}

void appendIdentifier(TextOut& o, const CapturedFrame& frame)
{
    // The flag bits share the word with the identifier and must not show up in the number.
    const std::uint32_t number = frame.id & kIdNumberMask;
    o.number(static_cast<std::int32_t>(number), 10).tab();
    // Both branches fill ten characters, 2 + 8 for 29-bit and 7 + 3 for shorter identifiers, so
    // the hex column stays aligned.
    if (frame.id & kIdFlag29Bit)
        o.text("  ").hex(number, 8).tab();
    else
        o.text("       ").hex(number, 3).tab();
}

// The length column and eight or more data columns; returns the number of data bytes shown.
std::uint32_t appendLengthAndData(TextOut& o, const FrameTimeRecord& time, const CapturedFrame& frame)
{
    const bool fd = time.flags & kTimeFd;
    const std::uint32_t dlc = frame.len & kLenDlcMask;
    // An FD frame takes its byte count from the time flags, since its length byte holds a code and
    // not a count. Both counts are capped to what the data array and the classic format hold.
    const std::uint32_t shown = fd ? std::min<std::uint32_t>(time.flags & kTimeLengthMask, 64)
                                   : ((frame.len & kLenRemote) ? 0 : std::min<std::uint32_t>(dlc, 8));
    // For classic frames the column shows the stored length and not the number of bytes: a remote
    // frame with length 4 prints 4 and no data.
    o.number(fd ? shown : dlc, 3).tab();
    for (std::uint32_t i = 0; i < shown; ++i)
        o.hexByte(frame.data[i]).tab();
    // Short frames fill up to eight columns, so the text column keeps its place in the line.
    for (std::uint32_t i = shown; i < 8; ++i)
        o.text("  \t");
    return shown;
}

// A plug-in's text, never longer than the host takes.
std::string_view pluginText(const PluginColumnValue* values, std::uint32_t count, std::uint32_t index)
{
    constexpr std::size_t kPluginTextLimit = 1024;
    if (index >= count)
        return {};
    const char* text = values[index].text;
    // Many cells are empty; they need no call.
    if (!text || !*text)
        return {};
    // The length search stops at the limit, so a text without a terminator is not read beyond it.
    // The view refers to the plug-in's memory and holds only until the line is written.
    return std::string_view(text, strnlen(text, kPluginTextLimit));
}

// How many of the plug-in's values count: cut to the columns it has, and
// ended by the first record of another size.
std::uint32_t usableValues(const ConversionPlugin* plugin, const PluginColumnValue* values, std::uint32_t count)
{
    if (!plugin || !values)
        return 0;
    // With three display columns and two retitled ones, at most five values are used.
    const auto limit = static_cast<std::uint32_t>(plugin->columns.display.size() + plugin->columns.retitled.size());
    count = std::min(count, limit);
    // The array is stepped through by the size of this host's record, so after an entry of another
    // size the following ones cannot be located.
    for (std::uint32_t i = 0; i < count; ++i)
        if (values[i].size != sizeof(PluginColumnValue))
            return i;
    return count;
}

// The sign of the width chooses the side: -12 puts the text left in 12 characters, 12 puts it
// right.
void appendPluginField(TextOut& o, std::string_view text, std::int32_t width)
{
    if (width < 0)
        o.left(text, static_cast<std::size_t>(-static_cast<std::int64_t>(width)));
    else
        o.right(text, static_cast<std::size_t>(width));
    o.tab();
}

}  // namespace

FrameLineFormatter::FrameLineFormatter(const TextLogContext& context) : context_(context)
{ }

void FrameLineFormatter::appendTime(TextOut& o, const FrameTimeRecord& time)
{
    // A record without a time has no text worth caching and goes through the general function.
    if (time.seconds == 0) {
        o.text(FormatAbsTimeColumns(time, context_.time));
        return;
    }
    // Frames of the same second share the formatted text, which includes the tab. The time
    // settings are not part of the comparison, so they should not change while a formatter is in
    // use. The empty check covers the first call.
    if (time.seconds != cachedSeconds_ || cachedTime_.empty()) {
        cachedSeconds_ = time.seconds;
        cachedTime_ = TimeOfDayText(time.seconds, context_.time, "%H:%M:%S") + "\t";
    }
    o.text(cachedTime_).zeroPadded(time.milliseconds, 3);
    // The dot is what marks a hardware time when the line is read back.
    if (time.flags & kTimeHardware)
        o.ch('.').zeroPadded(time.microseconds, 3);
    o.tab();
}

// Appends one line without its line break. The order of the columns must agree with both title
// lines and with the field numbers used by ParseSavedFrameLine.
void FrameLineFormatter::Format(std::string& out, const FrameTimeRecord& time, const CapturedFrame& frame,
                                const PluginColumnValue* values, std::uint32_t count)
{
    const ConversionPlugin* plugin = context_.plugin;
    count = usableValues(plugin, values, count);
    // The plug-in's values start with its display columns; the description follows at index
    // displayCount and the text one later. With three display columns these are indexes 3 and 4.
    const std::uint32_t displayCount = plugin ? static_cast<std::uint32_t>(plugin->columns.display.size()) : 0;
    TextOut o(out);
    o.number(time.frameNumber, 12);
    // Lost frames are noted inside the first column, behind the number, so the column count does
    // not change and the number can still be read.
    if (frame.lost)
        o.text(" - ").number(static_cast<int>(frame.lost)).text(" lost");
    o.tab().left(triggerMarkLetter(frame.len), 4).tab();
    appendTime(o, time);
    appendDelta(o, time);
    appendDescription(o, frame, pluginText(values, count, displayCount));
    appendIdentifier(o, frame);
    appendAttributes(o, time, frame);
    const std::uint32_t shown = appendLengthAndData(o, time, frame);
    appendText(o, time, frame, shown, pluginText(values, count, displayCount + 1));
    for (std::uint32_t i = 0; i < displayCount; ++i) {
        const std::int32_t width = plugin->columns.display[i].widthChars;
        if (width == 0)  // the usual column, written inline
            o.text(pluginText(values, count, i)).tab();
        else
            appendPluginField(o, pluginText(values, count, i), width);
    }
}

// A plug-in text wins over everything else, even for events. Without one, events get a fixed name,
// and other frames are looked up in the identifier map if it is loaded.
void FrameLineFormatter::appendDescription(TextOut& o, const CapturedFrame& frame, std::string_view pluginText) const
{
    const std::uint32_t number = frame.id & kIdNumberMask;
    std::string_view description;
    if (frame.id & kIdFlagEvent)
        description = number <= 3 ? "<VYLAN Event>" : "<Event Message>";
    else if (context_.idMap && context_.idMap->IsLoaded())
        description = context_.idMap->Lookup(number, frame.id & kIdFlag29Bit, frame.len & kLenRemote, false);
    if (!pluginText.empty())
        description = pluginText.substr(0, kInternalTextLimit);
    o.right(description, 40).tab();
}

// Tries the plug-in's text, then the event text, and last the data bytes as characters. An event
// for which FormatEventText returns nothing also ends up as characters.
void FrameLineFormatter::appendText(TextOut& o, const FrameTimeRecord& time, const CapturedFrame& frame,
                                    std::uint32_t shown, std::string_view pluginText) const
{
    if (!pluginText.empty()) {
        o.left(pluginText.substr(0, kInternalTextLimit), 8).tab();
        return;
    }
    if (frame.id & kIdFlagEvent) {
        if (auto text = FormatEventText(frame, time.flags & kTimeLengthMask, controllerType_, context_.linMode)) {
            o.left(*text, 8).tab();
            return;
        }
    }
    // Holds the longest FD frame, as shown is at most 64.
    char characters[64];
    // Blanks and control characters become underscores, since a tab or line break among the data
    // would split the line. The bytes 0x41 0x09 0x42 print as "A_B".
    for (std::uint32_t i = 0; i < shown; ++i)
        characters[i] = frame.data[i] < 0x21 ? '_' : static_cast<char>(frame.data[i]);
    o.left(std::string_view(characters, shown), 8).tab();
}

// Suits single lines: each call builds a new formatter, so the cached time is not reused. For many
// lines, keep one FrameLineFormatter as the log conversion does.
void FormatFrameLine(std::string& out, const FrameTimeRecord& time, const CapturedFrame& frame,
                     const TextLogContext& context, std::uint8_t controllerType, const PluginColumnValue* values,
                     std::uint32_t count)
{
    FrameLineFormatter formatter(context);
    formatter.SetControllerType(controllerType);
    formatter.Format(out, time, frame, values, count);
}

void FormatFrameHeaderLine(std::string& out, const TextLogContext& context)
{
    std::string description;
    std::string text;
    // Names from the plug-in come first, and a name it leaves empty falls back to the standard
    // title.
    if (pluginNamesColumns(context, true, description, text)) {
        out += formatText("[--] Frame_Number\tTrigger\tAbsolute_Time\tMsec\tRelative_Time\t%40s\tCAN_Id_dec\tCAN_Id_"
                          "hex\tAttributes\tLength\td1\td2\td3\td4\td5\td6\td7\td8\t%s\t",
                          description.empty() ? "Description" : description.c_str(),
                          text.empty() ? "Text    " : text.c_str());
    } else {
        out += std::string("[--] Frame_Number\tTrigger\tAbsolute_Time\tMsec\tRelative_Time\t") +
               (hasDescriptionSource(context) ? "Description" : "Desc") +
               "\tCAN_Id_dec\tCAN_Id_hex\tAttributes\tLength\td1\td2\td3\td4\td5\td6\td7\td8\tText    \t";
    }
    // The extra titles follow in the same order in which Format writes the values.
    if (context.plugin)
        for (const PluginColumnLayout& column : context.plugin->columns.display)
            out += column.longTitle + "\t";
    out += "\r\n";
}

void FormatFrameShortHeaderLine(std::string& out, const TextLogContext& context)
{
    std::string description;
    std::string text;
    // This line uses the plug-in's short titles, while the line above it has the long ones.
    const bool named = pluginNamesColumns(context, false, description, text);
    const char* format =
        "[--]     Num\tTrig\t     Abs\tMsec\t            Rel\t%40s\t     IdDec\t     IdHex\tAttr\tLen\t"
        "d1\td2\td3\td4\td5\td6\td7\td8\t%s\t";
    // With a description source the title is padded to 40 characters, the width of the description
    // in the frame lines; without one "Desc" stands alone.
    if (named)
        out += formatText(format, description.empty() ? "Desc" : description.c_str(),
                          text.empty() ? "Text    " : text.c_str());
    else if (hasDescriptionSource(context))
        out += formatText(format, "Desc", "Text    ");
    else
        out += "[--]     Num\tTrig\t     Abs\tMsec\t            Rel\tDesc\t     IdDec\t     IdHex\tAttr\tLen\t"
               "d1\td2\td3\td4\td5\td6\td7\td8\tText    \t";
    // Titles go through the same function and widths as the values, so they line up with the
    // columns below.
    if (context.plugin) {
        TextOut o(out);
        for (const PluginColumnLayout& column : context.plugin->columns.display)
            appendPluginField(o, column.title, column.widthChars);
    }
    out += "\r\n";
}

void FrameOfLogRecord(const LogRecordView& record, CapturedFrame& frame, FrameTimeRecord& time)
{
    // Cleared first, because a record may fill only a part of the data and the frame object is
    // reused from record to record.
    frame = CapturedFrame{};
    if (record.type == kLogRecordFdFrame) {
        // Decoded from the whole record, whereas a classic record is decoded from a fixed number
        // of leading bytes.
        const LogFdFrameRecord fd = decodeLogFdFrameRecord(record.all());
        time = fd.time;
        frame.id = fd.id;
        frame.len = fd.len;
        frame.lost = fd.lost;
        std::copy(fd.data.begin(), fd.data.end(), frame.data);
        return;
    }
    const LogFrameRecord classic = decodeLogFrameRecord(record.first<kLogFrameRecordSize>());
    time = classic.time;
    // The length bits of a classic record are replaced by the count derived from its length byte,
    // so later steps such as the event texts can read the byte count from the flags for both kinds
    // of frame.
    time.flags = static_cast<std::uint16_t>((time.flags & ~kTimeLengthMask) | logFrameDataLength(classic.len));
    frame.id = classic.id;
    frame.len = classic.len;
    frame.lost = classic.lost;
    std::copy(classic.data.begin(), classic.data.end(), frame.data);
}

}  // namespace processing
