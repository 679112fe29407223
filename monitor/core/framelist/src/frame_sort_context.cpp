/*
 * Orders captured frames by a list column. Numeric columns compare straight from the records; the
 * others are formatted into rowA_ and rowB_ and compared as text, number or hex according to
 * chosenTypes. A sorter can call Compare on two frames, or take texts through GetSortText and
 * compare those later, or presort on GetSortKey and settle ties with Compare. The two row buffers
 * are shared scratch space, so calls on one context must not overlap.
 */
#include "framelist/frame_sort_context.h"

#include <cstdlib>
#include <cstring>
#include <cinttypes>
#include <cstdio>

namespace framelist {

namespace {

// Compares rather than subtracts, as an unsigned difference would wrap instead of turning
// negative.
template <typename T>
std::int32_t order(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// Time in microseconds: 5 s, 250 ms and 37 us give 5250037 with the hardware flag set and 5250000
// without it.
std::uint64_t timeValue(const FrameTimeRecord& time)
{
    std::uint64_t value = std::uint64_t(std::int64_t(time.seconds)) * 1000000 + time.milliseconds * 1000ull;
    if (time.flags & kTimeHardware)
        value += time.microseconds;
    return value;
}

// A data byte, or 0xFFFF after every byte value when the frame has none there.
std::uint32_t dataByte(const CapturedFrame& frame, const FrameTimeRecord& time, int k)
{
    return FrameDataLength(time) > std::uint32_t(k) ? frame.data[k] : 0xFFFF;
}

bool startsWithHexPrefix(const char* text)
{
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

// Has no upper bound for plug-in columns, so GetSortText checks GetColumnCount first.
bool CMonitorSortContext::IsTextColumn(std::int32_t column)
{
    return column == kColumnTrigger || column == kColumnDescription || column == kColumnAttributes ||
           column == kColumnText || column >= kStandardColumns;
}

std::int32_t CMonitorSortContext::GetColumnCount()
{
    return kStandardColumns + (plugin_ ? plugin_->DisplayColumnCount() : 0);
}

// Formats the row to get one cell. The result may point into row and lasts until the next call
// with the same buffer, which is why Compare passes rowA_ for one side and rowB_ for the other.
// Null means that the plug-in has no text for this cell or does not handle the FD frame.
const char* CMonitorSortContext::cellText(std::int32_t column, const CapturedFrame& frame, const FrameTimeRecord& time,
                                          const std::uint8_t* pluginMemory, RowTexts& row)
{
    const bool pluginTexts = plugin_ && (!IsFdFrame(time) || plugin_->HandlesFd());
    if (column < kStandardColumns) {
        FrameColumnOptions options = options_;
        options.fdPluginBound = plugin_ && plugin_->HandlesFd();
        FormatFrameColumns(time, frame, options, row.cells, row.eventText);
        // Description and Text are the two standard columns a plug-in can replace, so the others
        // skip its Format call.
        if (pluginTexts && (column == kColumnDescription || column == kColumnText)) {
            row.plugin = plugin_->Format(time, frame, pluginMemory, false);
            ApplyPluginStandardTexts(row.plugin, plugin_->DisplayColumnCount(), row.cells);
        }
        return row.cells[column].Text();
    }
    if (!pluginTexts)
        return nullptr;
    row.plugin = plugin_->Format(time, frame, pluginMemory, false);
    const auto index = static_cast<std::size_t>(column - kStandardColumns);
    return index < row.plugin.size() && column < GetColumnCount() ? row.plugin[index].text.c_str() : nullptr;
}

std::int32_t CMonitorSortContext::Compare(std::int32_t column, const CapturedFrame& frameA,
                                          const FrameTimeRecord& timeA, const std::uint8_t* pluginMemoryA,
                                          const CapturedFrame& frameB, const FrameTimeRecord& timeB,
                                          const std::uint8_t* pluginMemoryB)
{
    switch (column) {
    case kColumnFrameNumber:
        return order(timeA.frameNumber, timeB.frameNumber);
    case kColumnAbsoluteTime:
        return order(timeValue(timeA), timeValue(timeB));
    case kColumnRelTime:
        // Ordered as unsigned, so a delta with the top bit set sorts after those without it.
        return order(std::uint32_t(timeA.delta), std::uint32_t(timeB.delta));
    case kColumnId:
        // The mask drops the flag bits, so frames with the same number tie whatever their flags.
        return order(frameA.id & kIdNumberMask, frameB.id & kIdNumberMask);
    case kColumnLength:
        return order(frameA.len & kLenDlcMask, frameB.len & kLenDlcMask);
    default:
        break;
    }
    // The third data column compares data[2]; a frame with two bytes yields 0xFFFF there and sorts
    // behind one holding 0xFF.
    if (column >= kColumnFirstData && column < kColumnFirstData + 8)
        return order(dataByte(frameA, timeA, column - kColumnFirstData),
                     dataByte(frameB, timeB, column - kColumnFirstData));
    if (column < 0 || column >= GetColumnCount())
        return 0;
    const char* a = cellText(column, frameA, timeA, pluginMemoryA, rowA_);
    const char* b = cellText(column, frameB, timeB, pluginMemoryB, rowB_);
    return CompareTexts(a, b, SortType(chosenTypes[column]));
}

// A missing text ties with anything. Under kSortHex both "1F" and "0x1F" read as 31, and a text
// with no hex digits reads as 0.
std::int32_t CompareTexts(const char* a, const char* b, SortType type)
{
    if (!a || !b)
        return 0;
    if (type == kSortHex) {
        return order(std::strtoull(a, nullptr, 16), std::strtoull(b, nullptr, 16));
    }
    if (type == kSortNumber) {
        const bool intA = startsWithHexPrefix(a);
        const bool intB = startsWithHexPrefix(b);
        // Two prefixed values stay 64-bit integers, as a double would lose digits above 2^53. A
        // mixed pair goes through double: "0x1F" against "30.5" compares 31 with 30.5 and gives 1.
        if (intA && intB)
            return order(std::strtoll(a, nullptr, 0), std::strtoll(b, nullptr, 0));
        const double valueA = intA ? double(std::strtoll(a, nullptr, 0)) : std::atof(a);
        const double valueB = intB ? double(std::strtoll(b, nullptr, 0)) : std::atof(b);
        return order(valueA, valueB);
    }
    const int result = std::strcmp(a, b);  // compares as unsigned characters
    // strcmp promises just the sign of its result, so it is reduced to -1, 0 or 1.
    return order(result, 0);
}

// False means that the column does not sort by text; true with an empty optional means that this
// frame has no text there. The text is copied, so it outlives the next use of rowA_ and
// CompareSortTexts can work without formatting again.
bool CMonitorSortContext::GetSortText(std::int32_t column, const CapturedFrame& frame, const FrameTimeRecord& time,
                                      const std::uint8_t* pluginMemory, std::optional<std::string>& text)
{
    if (column < 0 || column >= GetColumnCount() || !IsTextColumn(column))
        return false;
    const char* cell = cellText(column, frame, time, pluginMemory, rowA_);
    text = cell ? std::optional<std::string>(cell) : std::nullopt;
    return true;
}

std::int32_t CMonitorSortContext::CompareSortTexts(std::int32_t column, const std::optional<std::string>& a,
                                                   const std::optional<std::string>& b)
{
    if (!a || !b || column < 0 || column >= kMaxListColumns)
        return 0;
    return CompareTexts(a->c_str(), b->c_str(), SortType(chosenTypes[std::size_t(column)]));
}

// Puts the chosen type into effect and tells whether it differs from the one committed before; a
// second call without a new choice returns false.
bool CMonitorSortContext::CommitColumnType(std::int32_t column, bool& isText)
{
    if (column < 0 || column >= kMaxListColumns) {
        isText = true;
        return false;
    }
    const bool changed = typesInEffect_[column] != chosenTypes[column];
    typesInEffect_[column] = chosenTypes[column];
    isText = chosenTypes[column] == kSortText;
    return changed;
}

// Pre-sort keys only order text columns roughly; the store settles ties by
// Compare. A key never holds a pointer: a long text keys on its first bytes.
std::uint64_t CMonitorSortContext::GetSortKey(std::int32_t column, const CapturedFrame& frame,
                                              const FrameTimeRecord& time, const std::uint8_t* pluginMemory)
{
    // Other columns, Trigger and Attributes included, get the same key 0 for each frame and leave
    // the whole order to Compare.
    if (column != kColumnDescription && column != kColumnText &&
        (column < kStandardColumns || column >= GetColumnCount()))
        return 0;
    const char* text = cellText(column, frame, time, pluginMemory, rowA_);
    if (!text)
        return 0;
    switch (SortType(chosenTypes[column])) {
    case kSortNumber: {
        // Stays -1 for a text that starts with neither a digit nor 0x, such as "abc".
        double value = -1;
        if (startsWithHexPrefix(text)) {
            char* end = nullptr;
            const long parsed = std::strtol(text, &end, 0);
            if (end != text)
                value = double(parsed);
        } else if (*text >= '0' && *text <= '9') {
            value = std::atof(text);
        }
        // The key is the double's bit pattern, not a rounded number: "12.5" gives
        // 0x4029000000000000.
        std::uint64_t key;
        std::memcpy(&key, &value, sizeof key);
        return key;
    }
    case kSortHex: {
        char* end = nullptr;
        const long parsed = std::strtol(text, &end, 16);
        // A text without hex digits gets all ones, the largest unsigned key; "1F" gets 31.
        return !*text || end == text ? std::uint64_t(-1) : std::uint64_t(std::int64_t(parsed));
    }
    default: {
        // Copies up to eight bytes in memory order and leaves the rest zero, so "AB" reads as
        // 0x4241 on a little-endian host. "Message 1" and "Message 2" share their first eight
        // bytes and get equal keys.
        std::uint64_t key = 0;
        std::memcpy(&key, text, std::min<std::size_t>(std::strlen(text), sizeof key));
        return key;
    }
    }
}

}  // namespace framelist
