/*
 * Holds the text and frame rules of the send bar, free of widgets. The filters correct a field
 * after each change, BuildFrame turns the texts into a message with its flag bits, and Send picks
 * the driver call that fits the frame and mode. FailureText words the outcome for display. Nothing
 * is kept between calls; state such as the saved RTR length belongs to the caller.
 */
#include "shell/send_bar_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace sendbar {

namespace {

constexpr std::uint32_t kStandardLimit = 2048;
// This is the first value beyond 29 bits, an exclusive limit. kExtendedBit has the same number but
// serves as a flag in the identifier, which is why identifiers must stay below it.
constexpr std::uint32_t kExtendedLimit = 0x20000000;
constexpr std::size_t kHexIdChars = 8;
constexpr std::size_t kDecimalIdChars = 9;
constexpr int kMaxLength = 8;
constexpr std::uint8_t kRemoteBit = 0x10;
constexpr std::uint32_t kExtendedBit = 0x20000000;
constexpr std::uint32_t kEventBit = 0x40000000;

std::string firstLine(const std::string& text)
{
    // Without a line break find_first_of returns npos, and the minimum then leaves kFieldReadLimit
    // as the cut.
    return text.substr(0, std::min(text.find_first_of("\r\n"), kFieldReadLimit));
}

bool isDigitOf(char c, bool decimal)
{
    // The character functions are undefined for negative values, so a char above 127 must be
    // converted first.
    const auto u = static_cast<unsigned char>(c);
    return decimal ? std::isdigit(u) != 0 : std::isxdigit(u) != 0;
}

// The text must not be empty, as pop_back on an empty string is undefined.
std::string withoutLast(std::string text)
{
    text.pop_back();
    return text;
}

// The last character decides; a text that keeps it has passed `fits`.
template <typename Fits>
std::string filterIdText(const std::string& field, bool decimal, Fits fits)
{
    const std::string text = firstLine(field);
    if (text.empty())
        return text;
    if (!isDigitOf(text.back(), decimal) || !fits(text))
        return withoutLast(text);
    return text;
}

// Text that does not start with a hex digit, the empty text included, gives 0.
std::uint32_t readHex(const std::string& text)
{
    unsigned value = 0;
    return std::sscanf(("0x" + text).c_str(), "%x", &value) == 1 ? value : 0;
}

}  // namespace

std::string FilterDataByte(const std::string& field)
{
    const std::string text = firstLine(field);
    if (!text.empty() && !isDigitOf(text.back(), false))
        return withoutLast(text);
    return text;
}

std::uint32_t ParseIdentifier(const std::string& text, bool decimal)
{
    if (!decimal)
        return readHex(text);
    unsigned value = 0;
    return std::sscanf(text.c_str(), "%u", &value) == 1 ? value : 0;
}

// In hex with 11 bits, "7FF" is kept, while "800" is 2048, no longer below the limit, and is cut
// to "80".
std::string FilterIdentifier(const std::string& text, bool decimal, bool is29)
{
    return filterIdText(text, decimal, [&](const std::string& kept) {
        // The size is tested before parsing, so the number always fits 32 bits: at most 999999999
        // in decimal or FFFFFFFF in hex.
        if (kept.size() > (decimal ? kDecimalIdChars : kHexIdChars))
            return false;
        return ParseIdentifier(kept, decimal) < (is29 ? kExtendedLimit : kStandardLimit);
    });
}

std::string FilterRangeField(const std::string& text, bool decimal, bool is29)
{
    return filterIdText(text, decimal, [&](const std::string& kept) {
        if (kept.size() > (decimal ? kDecimalIdChars : kHexIdChars))
            return false;
        return ParseIdentifier(kept, decimal) <= (is29 ? kExtendedLimit - 1 : kStandardLimit - 1);
    });
}

std::string ConvertIdentifierBase(const std::string& text, bool wasDecimal)
{
    if (text.empty())
        return text;
    char out[16];
    std::snprintf(out, sizeof out, wasDecimal ? "%x" : "%u", ParseIdentifier(text, wasDecimal));
    return out;
}

// Returns true only if the length must change: index 2 with "1" gives "3", while "5" already
// covers the byte. With "3" the result is false although newLength has been written.
bool LengthToCover(int byteIndex, const std::string& lengthText, std::string& newLength)
{
    if (byteIndex + 1 < std::atoi(lengthText.c_str()))
        return false;
    newLength = std::to_string(byteIndex + 1);
    return newLength != lengthText;
}

Frame BuildFrame(const Fields& fields, bool decimal, bool customEvents)
{
    Frame frame;
    const std::string id = FilterIdentifier(fields.id, decimal, fields.is29);
    // The filter removes one character at most, so the value can still be too large: "FFFF" with
    // 11 bits becomes "FFF", which is 4095, and is limited to 2047 here.
    frame.msg.id = std::min(ParseIdentifier(id, decimal), fields.is29 ? kExtendedLimit - 1 : kStandardLimit - 1);
    // The clamp to 0 through 8 also bounds the data loop; an empty or unreadable byte field is
    // sent as 0.
    const int length = std::clamp(std::atoi(fields.length.c_str()), 0, kMaxLength);
    frame.msg.len = std::uint8_t(length);
    for (int i = 0; i < length; ++i)
        frame.msg.data[i] = std::uint8_t(readHex(fields.data[std::size_t(i)]));
    // A length of 0 to 8 uses the low four bits only, so the remote bit can share the byte: 8 with
    // RTR becomes 0x18.
    if (fields.rtr)
        frame.msg.len |= kRemoteBit;
    if (fields.is29)
        frame.msg.id |= kExtendedBit;
    if (fields.event && customEvents) {
        // The event flag replaces the extended flag, so the two never occur together.
        frame.msg.id = (frame.msg.id & ~kExtendedBit) | kEventBit;
        frame.event = true;
    }
    return frame;
}

void Clear(Fields& fields)
{
    // This must be found out before the bytes are cleared, because it tells a first press from a
    // second.
    const bool dataEmpty =
        std::all_of(fields.data.begin(), fields.data.end(), [](const std::string& d) { return d.empty(); });
    for (auto& byte : fields.data)
        byte.clear();
    fields.length.clear();
    if (dataEmpty) {
        fields.id.clear();
        fields.rtr = false;
    }
}

std::string SaveLengthForRtr(const std::string& length)
{
    // A blank stands for an empty length, and RestoreLengthAfterRtr turns it back into an empty
    // text.
    return length.empty() ? std::string(" ") : length.substr(0, 3);
}

std::string RestoreLengthAfterRtr(const std::string& saved)
{
    if (saved.empty() || saved[0] == ' ')
        return {};
    return saved.substr(0, 1);
}

// Events and LIN frames go through canSend, other frames through canWrite; an entry point that is
// not set counts as VYLAN_NOT_IMPLEMENTED. A LIN failure is reported as FrameFailed, so only real
// events give EventFailed.
SendResult Send(const Frame& frame, const Transmitter& transmitter)
{
    if (!transmitter.txOpen || transmitter.txHandle == VYLAN_NO_HANDLE)
        return {SendOutcome::NoTxHandle, VYLAN_SUCCESS};
    std::int32_t count = 1;
    if (frame.event || transmitter.linMode) {
        const VYLAN_RESULT result =
            transmitter.canSend ? transmitter.canSend(transmitter.txHandle, &frame.msg, &count) : VYLAN_NOT_IMPLEMENTED;
        if (result != VYLAN_SUCCESS)
            return {frame.event ? SendOutcome::EventFailed : SendOutcome::FrameFailed, result};
        return {};
    }
    const VYLAN_RESULT result = transmitter.canWrite
                                    ? transmitter.canWrite(transmitter.txHandle, &frame.msg, &count, nullptr)
                                    : VYLAN_NOT_IMPLEMENTED;
    if (result != VYLAN_SUCCESS)
        return {SendOutcome::FrameFailed, result};
    return {};
}

std::string FailureText(const SendResult& result)
{
    char text[64];
    switch (result.outcome) {
    case SendOutcome::Sent:
        return {};
    case SendOutcome::NoTxHandle:
        return "Internal Error: No Tx Handle";
    case SendOutcome::EventFailed:
        std::snprintf(text, sizeof text, "Send event failed with error: $%08X", unsigned(result.code));
        return text;
    case SendOutcome::FrameFailed:
        std::snprintf(text, sizeof text, "Send failed with error: $%08X", unsigned(result.code));
        return text;
    }
    return {};
}

}  // namespace sendbar
