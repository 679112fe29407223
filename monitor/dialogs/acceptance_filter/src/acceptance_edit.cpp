/*
 * Holds the text rules for the 29-bit code and mask edits, free of any widget. IsAcceptable
 * decides whether a text may stand, Value reads such a text and Text writes a number back, all
 * within the same 29-bit limit.
 */
#include "dialogs/acceptance_filter_dlg.h"

#include <cctype>
#include <cstdio>

namespace acceptance_edit {

namespace {
constexpr std::size_t kLongestText = 10;

// The digits after an optional "0x" prefix.
std::string digits(const std::string& text)
{
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return text.substr(2);
    return text;
}

// The value of a hexadecimal digit; -1 for any other character.
int hexDigit(char c)
{
    // The character functions require an unsigned char value; a negative char would be undefined
    // behaviour.
    const auto u = static_cast<unsigned char>(c);
    if (std::isdigit(u))
        return c - '0';
    if (std::isxdigit(u))
        return std::toupper(u) - 'A' + 10;
    return -1;
}
}  // namespace

bool IsAcceptable(const std::string& text)
{
    if (text.size() > kLongestText)
        return false;
    // Testing after each digit keeps the value small, but one further digit can take 0x1FFFFFFF to
    // 0x1FFFFFFFF, which needs more than 32 bits.
    std::uint64_t value = 0;
    for (const char c : digits(text)) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return false;
        value = value * 16 + std::uint64_t(digit);
        if (value > kIdMask)
            return false;
    }
    return true;
}

std::uint32_t Value(const std::string& text)
{
    std::uint32_t value = 0;
    for (const char c : digits(text)) {
        const int digit = hexDigit(c);
        // Reading stops at the first foreign character and keeps the digits before it: "12G" gives
        // 0x12.
        if (digit < 0)
            break;
        value = value * 16 + std::uint32_t(digit);
    }
    return value & kIdMask;
}

std::string Text(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value & kIdMask);
    return text;
}

}  // namespace acceptance_edit
