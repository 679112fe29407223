#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "processing/text_log.h"

namespace processing {

// The broken-down time of seconds since 1970 as the settings show it.
bool BrokenDownTime(std::int64_t seconds, const TimeDisplaySettings& settings, std::tm& out);
// strftime of the time format, with the date "%Y-%m-%d  " in front when shown.
std::string TimeOfDayText(std::int64_t seconds, const TimeDisplaySettings& settings, const char* timeFormat);

}  // namespace processing
