#pragma once

#include <string>

// What a plug-in name of a profile, of --plugin or of a remote profile_load
// stands for.
namespace plugins {

inline constexpr const char* kCanFdPluginFileName = "internal_class:CanFdPlugin";
inline constexpr const char* kDbcPluginFileName = "internal_class:CDbcPlugin";

enum class PluginNameKind {
    None,  // empty: no plug-in
    CanFd,
    Dbc,
    Library,  // a plain file name in the plug-in folder
    Refused,  // a path: never loaded
};

PluginNameKind ClassifyPluginName(const std::string& name);

// Why a name is refused, for the user.
std::string RefusedPluginNameText(const std::string& name);

}  // namespace plugins
