#include "plugin_host/plugin_names.h"

namespace plugins {

namespace {

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

PluginNameKind ClassifyPluginName(const std::string& name)
{
    if (name.empty())
        return PluginNameKind::None;
    if (startsWith(name, kCanFdPluginFileName))
        return PluginNameKind::CanFd;
    if (startsWith(name, kDbcPluginFileName))
        return PluginNameKind::Dbc;
    // Names come from profiles and remote commands: only a file of the
    // plug-in folder itself may be loaded.
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos || name.find('\0') != std::string::npos)
        return PluginNameKind::Refused;
    return PluginNameKind::Library;
}

std::string RefusedPluginNameText(const std::string& name)
{
    return "The plugin name \"" + name +
           "\" is not a file name of the plugin folder LumoraPlugins; no plugin is loaded.";
}

}  // namespace plugins
