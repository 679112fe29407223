/*
 * Builds the detail text for one cell of a captured frame and checks identifiers typed as text.
 * The column number selects the content: the identifier or a data byte is shown in hex, decimal
 * and binary, while the trigger and attribute columns list one line per mark that is set. Columns
 * without details give no value, which differs from the empty text of a trigger or attribute cell
 * with nothing to report. Longer CAN FD messages also get a hint about the plugin.
 */
#include "processing/cell_detail_text.h"

#include <cerrno>
#include <cstdlib>

#include "processing/text_format.h"

namespace processing {

namespace {

constexpr const char* kFdHint = "-> Enable the CAN FD plugin to view the full message. ";

// Binary digits filled from the right into a template of 0s and points.
std::string binaryIntoTemplate(std::uint32_t value, std::string pattern)
{
    // Walks from the last character to the first so that the lowest bit lands rightmost. Value 5
    // in "0000.0000" becomes "0000.0101"; bits that exceed the template are dropped.
    for (auto it = pattern.rbegin(); it != pattern.rend(); ++it) {
        if (*it == '.')
            continue;
        *it = (value & 1) ? '1' : '0';
        value >>= 1;
    }
    return pattern;
}

// The star in the format takes hexDigits as the minimum width. Identifier 0x123 with 3 digits
// gives hex 123, dez 291 and bin 00000001.00100011.
std::string numberViews(std::uint32_t value, int hexDigits, const std::string& binary)
{
    return formatText("hex %0*X\ndez %u\nbin %s", hexDigits, value, value, binary.c_str());
}

std::string triggerMarkLines(std::uint8_t len)
{
    // The marks are compared as a combination and not bit by bit: 0x60 is the time trigger, not
    // start plus end. Combinations not listed give no text.
    switch (len & kLenTriggerMarks) {
    case 0x20:
        return "S start trigger\n";
    case 0x40:
        return "E end trigger\n";
    case 0x60:
        return "T time trigger\n";
    case 0xA0:
        return "N numeric (count) trigger\n";
    default:
        return {};
    }
}

std::string attributeLines(std::uint16_t flags, const CapturedFrame& frame, const CellDetailOptions& options)
{
    const std::uint32_t length = flags & kTimeLengthMask;
    std::string text;
    if (frame.id & kIdFlag29Bit)
        text += "L: 29-bit CAN identifier\n";
    if (flags & kTimeFd) {
        text += "F: flexible data rate message (CAN FD)\n";
        if (flags & kTimeFdNoBitrateSwitch)
            text += "   -B without bitrate switch\n";
        if (flags & kTimeFdLastReservedFF)
            text += "P: error passive (CAN FD)\n";
        // From length 9 on, the payload is longer than the eight data bytes that columns 8 to 15
        // can show.
        if (options.fdHint && length >= 9)
            text += std::string("\n") + kFdHint;
    } else {
        if (frame.len & kLenRemote)
            text += "R: remote transmission request (RTR)\n";
        if (options.linMode)
            text += "H: Controller (master) transmit frame header\n";
    }
    if (frame.id & kIdFlagEvent)
        text += "E: Orvek CAN driver event message\n";
    return text;
}

// Removes the line break that ends the last mark line, or the trailing blank when the hint comes
// last. The check is needed because pop_back on an empty string is undefined.
std::string dropLastCharacter(std::string text)
{
    if (!text.empty())
        text.pop_back();
    return text;
}

}  // namespace

std::optional<std::string> FormatCellDetailText(int column, std::uint16_t flags, const CapturedFrame& frame,
                                                const CellDetailOptions& options)
{
    const std::uint32_t length = flags & kTimeLengthMask;
    const bool fdHint = options.fdHint && (flags & kTimeFd) && length >= 9;
    std::string text;
    if (column == 5) {
        const std::uint32_t value = frame.id & kIdNumberMask;
        // Values up to 0xFFFF get 16 binary digits, larger ones 32, so a short 29-bit identifier
        // also uses the 16-digit form.
        const char* pattern = value > 0xFFFF ? "00000000.00000000.00000000.00000000" : "00000000.00000000";
        text = numberViews(value, (frame.id & kIdFlag29Bit) ? 8 : 3, binaryIntoTemplate(value, pattern));
    } else if (column >= 8 && column <= 15) {
        // Column 8 needs a length of at least 1 and column 15 a length of 8, unless the options
        // ask for all bytes.
        if (!options.allBytes && length < static_cast<std::uint32_t>(column - 7))
            return std::nullopt;
        const std::uint8_t byte = frame.data[column - 8];
        text = numberViews(byte, 2, binaryIntoTemplate(byte, "0000.0000"));
    } else if (column == 1) {
        return dropLastCharacter(triggerMarkLines(frame.len));
    } else if (column == 6) {
        return dropLastCharacter(attributeLines(flags, frame, options));
    } else {
        return std::nullopt;
    }
    if (fdHint)
        text += std::string("\n\n") + kFdHint;
    return text;
}

int ValidateIdText(std::string_view text, bool ext29, bool linMode)
{
    // A bare prefix is accepted, so an entry in progress is not rejected before its first hex
    // digit.
    if (text == "0x")
        return kIdTextValid;
    // strtoll needs a terminated string, which a string_view does not guarantee.
    const std::string copy(text);
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix decide: "0x1F" is 31, "017" is octal 15 and "17" is decimal. Empty
    // text parses as 0 and passes.
    const long long value = std::strtoll(copy.c_str(), &end, 0);
    // The 29-bit flag takes precedence over LIN mode. Without either, 2047 is valid and 2048 is
    // not.
    const long long limit = ext29 ? 0x1FFFFFFF : linMode ? 63 : 2047;
    if (*end != '\0' || errno == ERANGE || value < 0 || value > limit)
        return kIdTextInvalid;
    return kIdTextValid;
}

}  // namespace processing
