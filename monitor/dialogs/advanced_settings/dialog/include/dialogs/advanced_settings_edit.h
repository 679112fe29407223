#pragma once

#include "dialogs/advanced_settings.h"

#include <cstdint>
#include <string>

// The advanced settings dialog's rules, without a window.
namespace advanced_edit {

// One click of the frame count's up-down control: steps of 5000 (1000
// goes up to 5000), held to 1000..5000000.
std::uint32_t StepFrames(std::uint32_t frames, bool up);

// A typed frame count held to its bounds; adjustedTo names the bound
// ("minimum." or "maximum.") when it was applied, else null.
struct FramesCheck {
    std::uint32_t frames;
    const char* adjustedTo;
};
FramesCheck CheckFrames(std::int64_t typed);

// The time page's zone: 0 "Local time", 1 "UTC", 2 "UTC + ", 3 "UTC -- ".
struct TimeZone {
    int zone = 0;
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
};
TimeZone TimeZoneOf(bool tzLocal, std::int32_t tzOffset);
// False for hours beyond 0..23 or minutes beyond 0..59.
bool StoreTimeZone(const TimeZone& zone, bool& tzLocal, std::int32_t& tzOffset);

// After OK: the change flags of edited against the unedited copy; true
// when anything the main window applies changed (a width reset alone
// does not count).
bool MarkChanges(const CAdvancedSettings& unedited, CAdvancedSettings& edited);
// The edited values into target; a change flag already set there stays.
void TakeEditedSettings(const CAdvancedSettings& edited, CAdvancedSettings& target);

// The ID description pattern file, and writing it; false when the file
// could not be written.
std::string PatternFileText(bool linMode);
bool WritePatternFile(const std::string& path, bool linMode);

}  // namespace advanced_edit
