/*
 * Formats single statistics values as display text: counts, rates, loads, bit rates and local
 * times. The functions keep no state, and most of them answer a value that is unknown with an
 * empty string, which the table shows as an empty cell.
 */
#include "dialogs/statistics_texts.h"

#include "processing/text_format.h"
#include "processing/text_helpers.h"

#include <ctime>

namespace statistics_texts {

using processing::formatText;
using processing::InsertDigitGroupBlanks;

namespace {
constexpr double kKbitPerByte = 0.008;
// Sums of received and transmitted bytes per second in this open range
// would read 0 or 1 kbit/s without decimals.
constexpr double kSmallRateLow = 1.25;
// In kbit/s the range runs from 0.01 to 1.5, the point where rounding to whole numbers gives 2.
constexpr double kSmallRateHigh = 187.5;
}  // namespace

std::string Count(std::uint64_t value)
{
    return InsertDigitGroupBlanks(formatText("%llu", static_cast<unsigned long long>(value)), 0);
}

// The 3 keeps " /s" out of the grouping, so 12345 becomes "12 345 /s".
std::string Rate(double perSecond)
{
    return InsertDigitGroupBlanks(formatText("%.0f /s", perSecond), 3);
}

// The sum chooses the format for all three texts, so they match: 50 and 50 give "0.40 /s" twice
// and "0.80 /s".
DataRates DataRateTexts(double rxBytes, double txBytes)
{
    const double sum = rxBytes + txBytes;
    const bool small = sum > kSmallRateLow && sum < kSmallRateHigh;
    const char* format = small ? "%.2f /s" : "%.0f /s";
    const std::size_t tail = small ? 5 : 3;
    auto text = [&](double bytes) { return InsertDigitGroupBlanks(formatText(format, bytes * kKbitPerByte), tail); };
    return {text(rxBytes), text(txBytes), text(sum)};
}

std::string BusLoad(double percent)
{
    return percent >= 0 ? formatText("%.2f %%", percent) : std::string();
}

// Takes bits 0-7, 16-23 and 30-31: 0x80050003 gives "3,5,2".
std::string TransceiverDelay(std::uint32_t value)
{
    return formatText("%d,%d,%d", int(value & 0xFF), int((value >> 16) & 0xFF), int((value >> 30) & 0x3));
}

std::string Bitrate(const BitrateDetails& details, bool detailsValid, bool fdRows)
{
    if (!detailsValid || details.valid != 0)
        return {};
    const std::uint32_t word = details.baud;
    // The two full-word values come before the masked test, which would also match them because
    // their low 24 bits are all set.
    if (word == 0xFFFFFFFF)
        return "(unchanged)";
    if (word == 0x7FFFFFFF)
        return "N/A (not on bus)";
    if ((word & 0xFFFFFF) == 0xFFFFFE || (word & 0xFFFFFF) == 0xFFFFFF)
        return "AUTO (bitrate recognizing)";
    if (fdRows && word == VYLAN_BAUD_FD)
        return formatText("%.2f-%.2f kbit/s", details.rate * 0.001, details.rate_d * 0.001);
    return formatText("%.2f kbit/s+%.1f%%", details.rate * 0.001, details.error * 0.01);
}

void TimeAndDate(std::uint32_t seconds, std::string& time, std::string& date)
{
    time.clear();
    date.clear();
    if (seconds == 0)
        return;
    // Both strings are already empty here, so a failed conversion leaves them so.
    const std::time_t value = seconds;
    std::tm local{};
    if (!localtime_r(&value, &local))
        return;
    char text[25];
    if (std::strftime(text, sizeof text, "%H:%M:%S", &local) != 0)
        time = text;
    if (std::strftime(text, sizeof text, "%d.%m.%Y", &local) != 0)
        date = text;
}

}  // namespace statistics_texts
