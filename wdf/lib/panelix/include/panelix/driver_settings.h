#pragma once

#include "panelix/page_model.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// The driver settings dialog's rules, kept apart from its window: the trace
// boxes, the system's timer resolution and what OK keeps in the page record.
namespace panelix {

struct TraceBox {
    std::uint32_t bit;
    int controlId;
    const char* text;
    bool releaseBuild;  // drawn in colour: the bit works in a release build too
};
const std::array<TraceBox, 19>& traceBoxes();

// The trace mask can be set for driver version words from 0x3000.
bool driverTakesTraceMask(std::uint16_t driverVersion);

inline constexpr std::uint32_t kLowLatencyTimerOn = 10000;
inline constexpr std::uint32_t kDefaultThreadPriority = 16;

// Timer resolutions in 100 ns units: the coarsest, the finest and the one
// in use.
struct TimerResolution {
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    std::uint32_t current = 0;
};
// The system's, from clock_getres; nothing when it cannot be read.
std::optional<TimerResolution> systemTimerResolution();

struct TimerResolutionTexts {
    std::string minimum;
    std::string maximum;
    std::string current;
};
// Each value divided by 10; "???" for all three when the query failed.
TimerResolutionTexts timerResolutionTexts(const std::optional<TimerResolution>& resolution);

// What the dialog holds when OK is pressed.
struct DriverSettingsChoice {
    std::uint32_t checkedTraceBits = 0;
    bool lowLatencyTimer = false;
    std::string priorityText;
    bool smartSuspend = false;
    bool idleDetection = false;
};

// A typed priority of 0-31 counts, anything else is 16.
std::uint32_t priorityFromText(const std::string& text);

// OK: the page record keeps the choice; the registry sees it at the page's next Apply.
void acceptDriverSettings(PageRecord& page, const DriverSettingsChoice& choice);

}  // namespace panelix
