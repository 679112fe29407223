/*
 * Holds the rules behind the settings dialog as plain functions, with no widget involved. Frame
 * counts are stepped and clamped here, and a stored minute offset is turned into the sign, hours
 * and minutes a user edits and back again. MarkChanges compares an edited copy with the unedited
 * settings and sets the change flags. TakeEditedSettings then merges that copy into a target, so
 * it has to run after MarkChanges to pass on up-to-date flags. The rest produces and writes an
 * example Id description file.
 */
#include "dialogs/advanced_settings_edit.h"

#include <fstream>

namespace advanced_edit {

namespace {
constexpr std::uint32_t kMinimum = CAdvancedSettings::kBackBufferMinimum;
constexpr std::uint32_t kMaximum = CAdvancedSettings::kBackBufferMaximum;
constexpr std::uint32_t kStep = 5000;
// These numbers are also the item positions in the time page's zone box, which passes its index
// straight through, so both orders must change together.
constexpr int kZoneLocal = 0, kZoneUtc = 1, kZonePlus = 2, kZoneMinus = 3;
constexpr std::int64_t kMaxHours = 23, kMaxMinutes = 59;
}  // namespace

std::uint32_t StepFrames(std::uint32_t frames, bool up)
{
    // The first step up from the minimum is shortened to land on a multiple of the step: 1000 goes
    // to 5000, then 10000. Other values keep their remainder, so 9000 goes to 14000.
    const std::uint32_t step = up && frames == kMinimum ? kStep - kMinimum : kStep;
    if (up)
        return frames < kMaximum - step ? frames + step : kMaximum;
    // Comparing before subtracting keeps the unsigned value from wrapping below zero. 9000 becomes
    // 4000, while 4000 is not above 1000 + 5000 and ends at 1000.
    return frames > kMinimum + step ? frames - step : kMinimum;
}

FramesCheck CheckFrames(std::int64_t typed)
{
    // The signed 64-bit parameter lets negative or very large input be compared before it is
    // narrowed. 500 gives 1000 with the word that completes the page's message; a null word means
    // nothing was adjusted.
    if (typed < kMinimum)
        return {kMinimum, "minimum."};
    if (typed > kMaximum)
        return {kMaximum, "maximum."};
    return {std::uint32_t(typed), nullptr};
}

TimeZone TimeZoneOf(bool tzLocal, std::int32_t tzOffset)
{
    TimeZone zone;
    // The local flag wins over any offset, and hours and minutes are still filled from the offset
    // then.
    zone.zone = tzLocal ? kZoneLocal : tzOffset == 0 ? kZoneUtc : tzOffset > 0 ? kZonePlus : kZoneMinus;
    // Widening before the negation keeps the lowest 32-bit value from overflowing. An offset of
    // -90 yields 90, hence 1 hour, 30 minutes and the minus zone.
    const std::int64_t magnitude = tzOffset < 0 ? -std::int64_t(tzOffset) : tzOffset;
    zone.hours = magnitude / 60;
    zone.minutes = magnitude % 60;
    return zone;
}

bool StoreTimeZone(const TimeZone& zone, bool& tzLocal, std::int32_t& tzOffset)
{
    // Both limits are checked before anything is written, so a false result leaves the caller's
    // two values as they were.
    if (zone.hours < 0 || zone.hours > kMaxHours || zone.minutes < 0 || zone.minutes > kMaxMinutes)
        return false;
    tzLocal = zone.zone == kZoneLocal;
    const auto offset = std::int32_t(zone.hours * 60 + zone.minutes);
    // Hours and minutes count for the plus and minus zones alone: 2:30 gives 150 or -150, while
    // UTC with 5:05 typed still stores 0.
    tzOffset = zone.zone == kZonePlus ? offset : zone.zone == kZoneMinus ? -offset : 0;
    return true;
}

bool MarkChanges(const CAdvancedSettings& unedited, CAdvancedSettings& edited)
{
    // Flags are assigned, not merged, so marks left in the edited copy from before are replaced.
    edited.backbufferChanged = edited.backbuffer != unedited.backbuffer;
    edited.priorityChanged = edited.priority != unedited.priority;
    edited.id2descriptionChanged = edited.id2description != unedited.id2description;
    edited.gridlinesChanged = edited.gridlines != unedited.gridlines;
    edited.lock_colwidthChanged = edited.lock_colwidth != unedited.lock_colwidth;
    edited.tooltipsChanged = edited.tooltips != unedited.tooltips;
    edited.timeoutChanged = edited.timeout != unedited.timeout;
    edited.colarrangeChanged = edited.colarrange != unedited.colarrange;
    // The dialog stores a shown column as its width where the profile holds
    // 1; only whether a column is shown counts.
    edited.colvisibleChanged = false;
    for (std::size_t column = 0; column < edited.colvisible.size(); ++column)
        edited.colvisibleChanged |= (edited.colvisible[column] != 0) != (unedited.colvisible[column] != 0);
    edited.timeDisplayChanged = edited.AbstimeDate != unedited.AbstimeDate || edited.TZLocal != unedited.TZLocal ||
                                edited.TZOffset != unedited.TZOffset;
    // The last three fields have no flag of their own and count through the result alone. A
    // differing resetWidth is not counted.
    return edited.backbufferChanged || edited.priorityChanged || edited.id2descriptionChanged ||
           edited.colvisibleChanged || edited.colarrangeChanged || edited.lock_colwidthChanged ||
           edited.gridlinesChanged || edited.tooltipsChanged || edited.timeoutChanged || edited.timeDisplayChanged ||
           edited.IRIG_BTime != unedited.IRIG_BTime || edited.HardwareTimestamp != unedited.HardwareTimestamp ||
           edited.HardwareSendSchedule != unedited.HardwareSendSchedule;
}

void TakeEditedSettings(const CAdvancedSettings& edited, CAdvancedSettings& target)
{
    // Values are overwritten, whereas the flags further down are merged with those already set.
    target.backbuffer = edited.backbuffer;
    target.priority = edited.priority;
    target.id2description = edited.id2description;
    target.colvisible = edited.colvisible;
    target.colarrange = edited.colarrange;
    target.lock_colwidth = edited.lock_colwidth;
    target.gridlines = edited.gridlines;
    target.tooltips = edited.tooltips;
    target.timeout = edited.timeout;
    target.resetWidth = edited.resetWidth;
    target.AbstimeDate = edited.AbstimeDate;
    target.IRIG_BTime = edited.IRIG_BTime;
    target.HardwareTimestamp = edited.HardwareTimestamp;
    target.HardwareSendSchedule = edited.HardwareSendSchedule;
    target.TZLocal = edited.TZLocal;
    target.TZOffset = edited.TZOffset;
    // A change not yet applied by the main window stays marked.
    target.backbufferChanged |= edited.backbufferChanged;
    target.priorityChanged |= edited.priorityChanged;
    target.id2descriptionChanged |= edited.id2descriptionChanged;
    target.colvisibleChanged |= edited.colvisibleChanged;
    target.colarrangeChanged |= edited.colarrangeChanged;
    target.lock_colwidthChanged |= edited.lock_colwidthChanged;
    target.tooltipsChanged |= edited.tooltipsChanged;
    target.timeoutChanged |= edited.timeoutChanged;
    target.gridlinesChanged |= edited.gridlinesChanged;
    target.timeDisplayChanged |= edited.timeDisplayChanged;
}

std::string PatternFileText(bool linMode)
{
    // Columns are separated by tabs, and the LIN table has a header column in place of the 29bit
    // and rtr columns.
    if (linMode)
        return "Id\tn/a\theader\tdescription\n"
               "1\t\t0\tId 1 Header or Data\n"
               "2\t\t1\tId 2 Header\n"
               "2\t\t0\tId 2 Data\n"
               "0x3F\t\t\tId $3F(hex)\n";
    return "Id\t29bit\trtr\tdescription\n"
           "1000\t0\tfalse\tId 1000 - standard Id, no RTR\n"
           "1001\t\t\tId 1001 - standard Id, no RTR\n"
           "0x200\tx\t\tId $200(hex) - 29 bit, no RTR\n"
           "0x201\t1\tx\tId $201(hex) - 29 bit and RTR\n";
}

bool WritePatternFile(const std::string& path, bool linMode)
{
    // An existing file is emptied on opening; a missing folder is not created and makes the open
    // fail.
    std::ofstream out(path, std::ios::trunc);
    if (!out)
        return false;
    out << PatternFileText(linMode);
    // Closing flushes the buffer, so a write error that shows up this late still reaches the
    // returned state.
    out.close();
    return bool(out);
}

}  // namespace advanced_edit
