#include "shell/window_title.h"

#include "shell/lin_mode.h"
#include "win/instance_counter.h"

std::string FormatWindowTitle(std::optional<std::uint32_t> previousCount, bool lin)
{
    const std::string base = lin ? "Lumora/LIN" : "Lumora";
    if (!previousCount || *previousCount == 0)
        return base;
    return base + " (" + std::to_string(*previousCount) + ")";
}

std::string GetWindowTitle()
{
    // Joined on first use and held for the life of the process.
    static const win::InstanceCounter counter("HEXMIR_WINDOW_TITLE_COUNT");
    static const std::string title = FormatWindowTitle(counter.previousCount(), IsLinMode());
    return title;
}
