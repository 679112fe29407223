/*
 * Builds the settings file path; LIN mode has its own file.
 */
#include "shell/monitor_ini.h"

#include "shell/lin_mode.h"
#include "win/folders.h"

std::string GetMonitorIniPath()
{
    return (win::appDataFolder() / (IsLinMode() ? "LumoraLin.ini" : "Lumora.ini")).string();
}
