#pragma once

#include <string>

// The folder of the monitor's plug-ins: "LumoraPlugins" in the folder of
// the program file, computed once per process.
std::string GetPluginFolder();
