#pragma once

#include "shell/app_profile.h"

#include <QRect>

#include <array>
#include <cstdint>
#include <string>

// Bits of the registry value "f": the main window's view state.
namespace view_flags {
constexpr std::int32_t kStatisticsShown = 0x01;
constexpr std::int32_t kGraphShown = 0x02;
constexpr std::int32_t kFastScroll = 0x04;
constexpr std::int32_t kMaximized = 0x08;
constexpr std::int32_t kPlacementValid = 0x10;  // always written
constexpr std::int32_t kBusStatisticsOff = 0x20;
constexpr std::int32_t kMarkFramesSent = 0x40;
constexpr std::int32_t kDecimalIds = 0x80;
}  // namespace view_flags

// The window values of the application's key: "w", "h", "f", "y", "x".
struct StoredPlacement {
    std::int32_t width = -1;
    std::int32_t height = -1;
    std::int32_t flags = 2;
    std::int32_t top = -1;
    std::int32_t left = -1;
};

StoredPlacement ReadStoredPlacement(const AppProfile& profile);
bool WriteStoredPlacement(const AppProfile& profile, const StoredPlacement& placement);

// The last used files and folders (section "Recent Paths").
struct RecentPaths {
    std::string profileName;
    std::string profilePath;
    std::string sendlistName;
    std::string sendlistPath;
    std::string logPath;
};

constexpr const char* kRecentPathsSection = "Recent Paths";

RecentPaths ReadRecentPaths(const AppProfile& profile);
bool WriteRecentPaths(const AppProfile& profile, const RecentPaths& paths);

// Where the main window goes when it starts.
struct StartPlacementInput {
    bool geometryComplete = false;
    std::array<std::int32_t, 4> geometry{};  // --geometry: top, left, height, width
    StoredPlacement stored;
    QRect window;  // the window as built
    QRect primaryScreen;  // the primary screen
    QRect virtualScreen;  // all screens together
    int screenCount = 1;
};

struct StartPlacement {
    QRect window;
    bool maximized = false;
};

StartPlacement ComputeStartPlacement(const StartPlacementInput& input);
