/*
 * Filters text as it is typed into identifier, byte and duration fields, recognises log names that
 * look like part of a numbered or dated series, and turns the output page's options into enable
 * and ask rules. The filters accept empty and half-typed text such as "0x", so passing them does
 * not mean that a value is complete or in range. Nothing here keeps state, and each answer depends
 * on the arguments alone.
 */
#include "dialogs/trigger_logging_input.h"

#include <cctype>

namespace dialogs {

namespace {

// Ten characters hold both "4294967295" and "0xFFFFFFFF", the longest spellings of a 32-bit
// number.
constexpr std::size_t kLongestId = 10;

bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

bool isHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// What "%d" would read a number from: blanks, a sign, then a digit.
bool beginsWithNumber(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    return at < text.size() && isDigit(text[at]);
}

}  // namespace

bool IsValidIdInput(const std::string& text)
{
    if (text.size() > kLongestId)
        return false;
    const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    for (std::size_t i = hex ? 2 : 0; i < text.size(); ++i)
        if (!(hex ? isHexDigit(text[i]) : isDigit(text[i])))
            return false;
    return true;
}

bool IsValidHexByteInput(const std::string& text)
{
    if (text.size() > 2)
        return false;
    for (const char c : text)
        if (!isHexDigit(c))
            return false;
    return true;
}

bool IsValidDurationInput(const std::string& text)
{
    int colons = 0;
    for (const char c : text) {
        // A third colon raises the count to 3, falls through to the digit test and is refused
        // there, so "1:2:3:4" fails.
        if (c == ':' && ++colons <= 2)
            continue;
        if (!isDigit(c))
            return false;
    }
    return true;
}

bool IsSeriesFileName(const std::string& name)
{
    const auto dash = name.rfind('-');
    const auto dot = name.rfind('.');
    // The dot must lie at least two places after the last dash, so "run-.qrmlog" has no number to
    // read.
    if (dash != std::string::npos && dot != std::string::npos && dot > dash + 1 &&
        beginsWithNumber(name.substr(dash + 1, dot - dash - 1)))
        return true;
    // Date (8 digits), dash, time (6 digits), dash, name.
    const auto first = name.find('-');
    const auto second = first == std::string::npos ? first : name.find('-', first + 1);
    // Dashes at exactly 8 and 15 also guarantee that both substr calls start inside the name.
    return first == 8 && second == 15 && beginsWithNumber(name.substr(0, 8)) && beginsWithNumber(name.substr(9, 6));
}

bool CircularOverwriteEnabled(bool splitNumber, bool splitDuration, bool splitSize)
{
    return splitNumber || splitDuration || splitSize;
}

bool AppendEnabled(bool prependDate, bool circular, bool splitNumber, bool splitDuration, bool splitSize)
{
    return !prependDate && !(circular && CircularOverwriteEnabled(splitNumber, splitDuration, splitSize));
}

bool SplitRuleActive(const processing::TriggerOutputSettings& output)
{
    return output.splitnumber_check || output.splitsize_check || output.splitdur_check;
}

bool AsksBeforeOverwrite(const processing::TriggerOutputSettings& output)
{
    if (output.prependdate_check)
        return false;
    return !(output.append_check && !(SplitRuleActive(output) && output.splitcirc_check));
}

}  // namespace dialogs
