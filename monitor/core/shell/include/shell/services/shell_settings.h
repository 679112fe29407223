#pragma once

#include <cstdint>
#include <string>

// The advanced settings the main dialog applies while it starts, with their
// start values (the whole record and its dialog come with the monitor's
// dialogs).
struct ShellSettings {
    std::uint32_t backBufferFrames = 1000;
    std::int32_t priority = 0;  // 0 normal, 1 raised, 2 high
    bool prioritySetByCommandLine = false;
    std::string idDescriptionFile;
    bool gridLines = false;
    bool toolTips = false;
};
