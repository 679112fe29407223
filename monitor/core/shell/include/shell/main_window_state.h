#pragma once

#include "shell/app_profile.h"
#include "shell/window_placement.h"

#include <QFont>

#include <optional>

// What the main window starts from, read by the application before the
// window shows: the registry key of the present mode with the window values
// stored there, and the fixed font of the lists.
struct MainWindowState {
    std::optional<AppProfile> profile;
    StoredPlacement storedPlacement;
    QFont fixedFont;
};
