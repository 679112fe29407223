#pragma once

#include <memory>
#include <string>

#include "plugin_host/plugin.h"
#include "plugin_host/plugin_list.h"

// Plug-ins by name, as profiles, --plugin and remote commands give them,
// and the list of plug-ins a user can choose from.
namespace plugins {

// The plug-in a name stands for: a built-in one, or a library file of the
// plug-in folder. Null for an empty name and for a name that is a path
// (refusal then says why); nothing is loaded here.
std::unique_ptr<CPlugin> CreatePluginFromName(const std::string& name, const std::string& folder, std::string* refusal);

// The two built-in plug-ins, then the library files of the folder.
std::unique_ptr<PluginList> MakePluginList(const std::string& folder);

}  // namespace plugins
