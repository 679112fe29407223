/*
 * Decides whether text typed into a send-list cell is acceptable, stores it in the row and keeps
 * the row's length, identifier and frame kind in agreement. ApplyCell runs ValidateCell first and
 * parses the text it may have rewritten. Edits of length, data or identifier, and every change
 * from the attribute bar, end in BuildLengthByte, which has to come after the fields it reads. No
 * state is held here; the caller owns the row.
 */
#include "send_list/cell_rules.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace sendlist {

namespace {

// A number that uses the whole text, in the given base.
bool wholeNumber(const std::string& text, int base, unsigned long long& value)
{
    // strtoull accepts signs and leading blanks itself, and would turn "-1" into a huge value.
    if (text.empty() || text.front() == '-' || text.front() == '+' || text.front() == ' ')
        return false;
    // strtoull sets errno on overflow but never clears it, so an old error would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, base);
    return errno == 0 && end && *end == '\0';
}

std::string format(const char* pattern, unsigned long long value, int width = 0)
{
    // A 64-bit value has at most 20 decimal digits, so 32 bytes are enough for the patterns used
    // here. A width above 0 needs a pattern with a * to take it.
    char buffer[32];
    if (width > 0)
        std::snprintf(buffer, sizeof buffer, pattern, width, value);
    else
        std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

bool isDataColumn(int column)
{
    return column >= kColumnData1 && column <= kColumnData8;
}

}  // namespace

// The entry is only read. Text is rewritten for identifier and data cells alone.
bool ValidateCell(std::string& text, int row, int column, const SendListEntry& entry, const EditContext& context)
{
    unsigned long long value = 0;
    switch (column) {
    case kColumnLength:
        if (text.empty())
            return true;
        if (!wholeNumber(text, 10, value) || value > 64)
            return false;
        if (context.lin && (value > 8 || (IsLinHeader(entry) && value != 0)))
            return false;
        return true;
    case kColumnId:
        if (!wholeNumber(text, context.hexIds ? 16 : 10, value) || value > 0xFFFFFFFFull)
            return false;
        // Bit 31 is masked off before the range check because it may be typed to ask for a 29-bit
        // identifier: 0x80000123 passes, 0xC0000000 does not. LIN compares the full value and
        // stops at 63.
        if ((value & 0x7FFFFFFFull) > 0x1FFFFFFF || (context.lin && value >= 64))
            return false;
        // 12 becomes "012" on an 11-bit row and "00000012" on a 29-bit one; 800 always takes eight
        // digits.
        if (context.hexIds)
            text = format("%0*llX", value, entry.is29Bit || value >= 0x800 ? 8 : 3);
        else
            text = format("%llu", value);
        return true;
    case kColumnCycle:
        if (text.empty())
            return true;
        if (!wholeNumber(text, 10, value) || value > 0xFFFFFFFFull)
            return false;
        // On LIN only the batch row and header rows take a cycle, though an empty text passes for
        // any row.
        return !(context.lin && row > 0 && !IsLinHeader(entry));
    case kColumnDescription:
    case kColumnAttributes:
        return true;
    default:
        break;
    }
    if (isDataColumn(column)) {
        if (text.empty())
            return true;
        if (context.lin && IsLinHeader(entry))
            return false;
        if (!wholeNumber(text, 16, value) || value > 255)
            return false;
        text = format("%02llX", value);
        return true;
    }
    // Button and plugin columns end here and accept nothing.
    return false;
}

ApplyOutcome ApplyCell(std::string text, int row, int column, SendListEntry& entry, const EditContext& context)
{
    ApplyOutcome outcome;
    // A rejected text leaves the row unchanged.
    if (!ValidateCell(text, row, column, entry, context))
        return outcome;
    outcome.applied = true;
    const bool wasFd = entry.isFd;
    if (column == kColumnDescription) {
        // A tab or line end would split the row's line in the file.
        std::replace_if(
            text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
        entry.description = text;
        return outcome;
    }
    unsigned long long value = 0;
    if (column == kColumnCycle) {
        // Empty text leaves value at 0, so clearing the cell stores a zero cycle; length and data
        // cells work the same way.
        if (!text.empty())
            wholeNumber(text, 10, value);
        entry.cycleMs = static_cast<std::uint32_t>(value);
        return outcome;
    }
    if (column == kColumnLength) {
        if (!text.empty())
            wholeNumber(text, 10, value);
        // Going through the CAN FD code and back leaves only a length that such a code can
        // express. Above 8 the row becomes CAN FD, but a shorter length does not turn it back.
        unsigned length = FdCodeLength(FdLengthCode(static_cast<unsigned>(std::min<unsigned long long>(value, 64))));
        if (length > 8) {
            entry.isFd = true;
            entry.isRtr = false;
        }
        length = std::min(length, entry.isFd ? 64u : 8u);
        entry.lengthFlags = static_cast<std::uint16_t>(length);
    } else if (isDataColumn(column)) {
        if (!(context.lin && IsLinHeader(entry))) {
            if (!text.empty())
                wholeNumber(text, 16, value);
            entry.frame.data[column - kColumnData1] = static_cast<std::uint8_t>(value);
        }
    } else if (column == kColumnId) {
        wholeNumber(text, context.hexIds ? 16 : 10, value);
        const std::uint32_t before = entry.frame.id & 0x1FFFFFFF;
        std::uint32_t id = static_cast<std::uint32_t>(value);
        // 0x80000123 stores 0x123 on a 29-bit row. A small identifier never clears is29Bit, so a
        // 29-bit row stays one.
        if (id >= 0x800 || (id & 0x80000000u)) {
            entry.is29Bit = true;
            id &= 0x7FFFFFFFu;
        }
        entry.frame.id = (entry.frame.id & kIdFlag29Bit) | (id & 0x1FFFFFFF);
        // Typing the same identifier again leaves the Data toggle on.
        if (context.lin && entry.cyclicOn && (id & 0x1FFFFFFF) != before)
            outcome.dataToggleOff = true;
    }
    // Only a length edit rebuilds the length byte itself; other columns bring just the identifier
    // flag up to date.
    BuildLengthByte(entry, column != kColumnLength);
    outcome.fdChanged = wasFd != entry.isFd;
    return outcome;
}

AttributeValues AttributesOf(const SendListEntry& entry)
{
    return {entry.is29Bit, entry.isRtr, entry.isFd, entry.noBrs, entry.darMark, entry.counterMode};
}

void ApplyAttributes(SendListEntry& entry, const AttributeValues& values, const EditContext& context)
{
    entry.is29Bit = values.is29Bit;
    entry.isRtr = values.isRtr;
    entry.isFd = values.isFd;
    entry.noBrs = values.isFd && values.noBrs;
    entry.darMark = values.darMark;
    // A remote request carries no data, so there is nothing to count in.
    entry.counterMode = values.isRtr ? 0 : values.counterMode;

    // Below zero means that the stored length stays as it is.
    int length = -1;
    const unsigned lowByte = entry.lengthFlags & kTimeLengthMask;
    // A row that leaves CAN FD with 64 bytes is cut to 8, the most a classic frame holds.
    if (!entry.isFd && (lowByte > 8 || (!entry.isRtr && (entry.frame.len & kLenDlcMask) > 8)))
        length = 8;
    // A larger identifier becomes 0 and is not cut to its low bits: 0x12345 turns into 0, not
    // 0x345.
    if (!entry.is29Bit && (entry.frame.id & 0x1FFFFFFF) > 0x7FF)
        entry.frame.id &= ~0x1FFFFFFFu;
    if (entry.isRtr) {
        length = 0;
    } else {
        const int current = length >= 0 ? length : static_cast<int>(lowByte);
        // The counter only ever lengthens the frame: 2 bytes with a 4-byte counter become 4, while
        // 8 stay 8.
        if (current < CounterWidth(entry.counterMode))
            length = CounterWidth(entry.counterMode);
    }
    if (length >= 0)
        entry.lengthFlags = static_cast<std::uint16_t>(length);
    if (entry.isRtr) {
        std::fill(std::begin(entry.frame.data), std::end(entry.frame.data), 0);
    } else if (context.lin) {
        entry.checked = false;
        entry.cycleMs = 0;
    }
    BuildLengthByte(entry, false);
}

int NextColumn(int column)
{
    // Skips the Single and Cyclic buttons; after the last data byte the move wraps to the
    // description.
    if (column == kColumnDescription)
        return kColumnCycle;
    if (column == kColumnData8)
        return kColumnDescription;
    return column + 1;
}

int PreviousColumn(int column)
{
    // Mirrors NextColumn, so a step forward and a step back return to the same cell.
    if (column == kColumnDescription)
        return kColumnData8;
    if (column == kColumnCycle)
        return kColumnDescription;
    return column - 1;
}

}  // namespace sendlist
