#pragma once

#include <string>

// The monitor INI file: Lumora.ini (LumoraLin.ini in LIN mode) in the
// user's application-data folder.
std::string GetMonitorIniPath();
