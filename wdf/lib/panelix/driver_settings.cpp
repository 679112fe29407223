/*
 * Supplies the values behind the driver settings and folds the user's choices back into a
 * PageRecord. The trace boxes are the shared table: acceptDriverSettings walks it to decide which
 * bits of the mask it may change. Timer resolutions are kept in units of 100 ns and converted only
 * when made into text. Only the page record is changed here; storing it is left to the caller.
 */
#include "panelix/driver_settings.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace panelix {
namespace {

constexpr std::uint32_t kMaxThreadPriority = 31;

// Rounds down, so a clock of 4 ms gives 40000 and one of 1 ns gives 0, the same value as a failed
// call.
std::uint32_t hundredNanoseconds(clockid_t clock)
{
    timespec resolution{};
    if (clock_getres(clock, &resolution) != 0)
        return 0;
    const auto nanoseconds = std::uint64_t(resolution.tv_sec) * 1000000000u + std::uint64_t(resolution.tv_nsec);
    return std::uint32_t(nanoseconds / 100);
}

}  // namespace

// Bits without a row here, such as 0x4, are out of the user's reach and pass through
// acceptDriverSettings unchanged.
const std::array<TraceBox, 19>& traceBoxes()
{
    static const std::array<TraceBox, 19> boxes = {{
        {0x80000000, 1100, "Errors", false},
        {0x40000000, 1101, "Warnings", false},
        {0x20000000, 1102, "Initialization", false},
        {0x10000000, 1104, "Backend", false},
        {0x8000000, 1105, "Interrupt", false},
        {0x4000000, 1106, "Parameter", false},
        {0x2000000, 1107, "Functions", false},
        {0x1000000, 1103, "OS Layer", false},
        {0x800000, 1108, "Interface Layer", false},
        {0x400000, 1109, "Board Layer", false},
        {0x200000, 1110, "Nucleus Layer", false},
        {0x100000, 1111, "ORVEKCAN Layer", false},
        {0x80000, 1112, "ID Filter", false},
        {0x40000, 1113, "BM/MSI Layer", false},
        {0x20000, 1114, "Baudrate", false},
        {0x1, 1115, "Initialization", true},
        {0x2, 1116, "Info", true},
        {0x8, 1117, "Statistic", true},
        {0x20, 1118, "Debug", true},
    }};
    return boxes;
}

bool driverTakesTraceMask(std::uint16_t driverVersion)
{
    return driverVersion >= 0x3000;
}

// The coarse clock ticks at the scheduler's rate: the coarsest timer; the
// monotonic clock's resolution is both the finest and the one in use.
std::optional<TimerResolution> systemTimerResolution()
{
    TimerResolution resolution;
    resolution.minimum = hundredNanoseconds(CLOCK_MONOTONIC_COARSE);
    resolution.maximum = hundredNanoseconds(CLOCK_MONOTONIC);
    resolution.current = resolution.maximum;
    // Only the coarse clock is tested for zero, because a fine monotonic clock can round down to 0
    // without any failure.
    if (resolution.minimum == 0)
        return std::nullopt;
    return resolution;
}

TimerResolutionTexts timerResolutionTexts(const std::optional<TimerResolution>& resolution)
{
    if (!resolution)
        return {"???", "???", "???"};
    // Ten units of 100 ns make a microsecond, so 40000 is shown as "4000".
    return {std::to_string(resolution->minimum / 10), std::to_string(resolution->maximum / 10),
            std::to_string(resolution->current / 10)};
}

// Anything but a whole number from 0 to 31 falls back to the default instead of being clipped:
// "32", "-1" and "7x" all do. Leading blanks are accepted by strtol, trailing ones are not.
std::uint32_t priorityFromText(const std::string& text)
{
    if (text.empty())
        return kDefaultThreadPriority;
    char* end = nullptr;
    // strtol reports overflow through errno and never resets it, so an old error would otherwise
    // reject a good number.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > long(kMaxThreadPriority))
        return kDefaultThreadPriority;
    return std::uint32_t(value);
}

void acceptDriverSettings(PageRecord& page, const DriverSettingsChoice& choice)
{
    std::uint32_t mask = page.traceMask;
    // With a mask of 0x5 and only 0x2 checked, 0x1 is cleared, 0x2 is set and the unlisted 0x4
    // stays, which gives 0x6.
    for (const auto& box : traceBoxes())
        mask = choice.checkedTraceBits & box.bit ? mask | box.bit : mask & ~box.bit;
    page.traceMask = mask;
    page.lowLatencyTimer = choice.lowLatencyTimer ? kLowLatencyTimerOn : 0;
    page.systemThreadPrio = priorityFromText(choice.priorityText);
    // The two choices are independent bits, so both together store 3.
    page.smartSuspend = (choice.smartSuspend ? 1u : 0u) | (choice.idleDetection ? 2u : 0u);
}

}  // namespace panelix
