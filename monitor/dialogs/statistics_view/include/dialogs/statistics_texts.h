#pragma once

#include "vylan/vylan.h"

#include <cstdint>
#include <string>

// The value texts of the statistics view.
namespace statistics_texts {

// Decimal, a blank before every group of three digits.
std::string Count(std::uint64_t value);
// "%.0f /s", digit groups before " /s".
std::string Rate(double perSecond);
// Received, transmitted and summed data rate in kbit/s from bytes per
// second; two decimals for small sums.
struct DataRates {
    std::string rx, tx, sum;
};
DataRates DataRateTexts(double rxBytes, double txBytes);
// "%.2f %%"; empty for a negative load (no nominal rate known).
std::string BusLoad(double percent);
// Delay compensation "%d,%d,%d" of its three fields.
std::string TransceiverDelay(std::uint32_t value);
// The controller's bit rate as the details give it; empty without them.
std::string Bitrate(const BitrateDetails& details, bool detailsValid, bool fdRows);
// Local "%H:%M:%S" and "%d.%m.%Y" of a time; both empty for 0.
void TimeAndDate(std::uint32_t seconds, std::string& time, std::string& date);

}  // namespace statistics_texts
