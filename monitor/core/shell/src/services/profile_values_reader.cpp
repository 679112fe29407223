/*
 * Pulls the start-up values out of an INI-style profile, supplying a default for each missing key
 * and bringing the buffer size into its range.
 */
#include "profile_values_reader.h"

#include "shell/monitor_ini.h"
#include "win/profile.h"

#include <algorithm>

namespace {
constexpr std::int64_t kBackBufferDefault = 100000;
constexpr std::int64_t kBackBufferMinimum = 1000;
constexpr std::int64_t kBackBufferMaximum = 5000000;
constexpr size_t kPathLimit = 259;
}  // namespace

std::string ProfileValuesReader::MonitorIniPath() const
{
    return GetMonitorIniPath();
}

ProfileValues ProfileValuesReader::ReadProfile(const std::string& path)
{
    ProfileValues values;
    values.sendListFile = win::GetPrivateProfileString("Hexmir Profile", "SendList", "", path);
    values.pluginName = win::GetPrivateProfileString("Hexmir Profile", "Plugin", "", path);
    ShellSettings& settings = values.settings;
    const std::int64_t frames = win::GetPrivateProfileInt("settings", "backbuffer", int(kBackBufferDefault), path);
    // Clamped while still 64 bits wide, before the narrowing: 200 becomes 1000 and 9000000 becomes
    // 5000000.
    settings.backBufferFrames = std::uint32_t(std::clamp(frames, kBackBufferMinimum, kBackBufferMaximum));
    // A longer path is cut to 259 bytes; a shorter one is kept whole.
    settings.idDescriptionFile =
        win::GetPrivateProfileString("settings", "id2description", "", path).substr(0, kPathLimit);
    // Any non-zero number means on. Without the key, tool tips are off and grid lines are on.
    settings.toolTips = win::GetPrivateProfileInt("settings", "tooltips", 0, path) != 0;
    settings.gridLines = win::GetPrivateProfileInt("settings", "gridlines", 1, path) != 0;
    return values;
}
