#pragma once

#include <cstdint>

class QWidget;

namespace plugins {

class CPlugin;

// A change of the active plug-in asked for by the plug-ins page and carried
// out by the main window, which fills in the results.
struct PluginChangeRequest {
    const CPlugin* unload = nullptr;  // the active one
    const CPlugin* reload = nullptr;  // reload with new settings
    const void* settings = nullptr;
    std::uint32_t settingsSize = 0;
    const CPlugin* activate = nullptr;
    QWidget* window = nullptr;  // shows the messages
    bool unloadSucceeded = true;
    bool reloadSucceeded = false;
    bool activateSucceeded = true;
    const CPlugin* activeAfter = nullptr;
};

}  // namespace plugins
