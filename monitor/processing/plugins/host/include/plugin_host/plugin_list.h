#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plugin_host/plugin.h"

namespace plugins {

// The plug-ins a user can choose from: the sources given (plug-in objects
// and folders, in order), each probed once; a folder gives its "*.so" files.
class PluginList {
public:
    void AddPlugin(std::unique_ptr<CPlugin> plugin);
    void AddFolder(std::string folder);

    // The available plug-ins that suit the current CAN or LIN mode, failed
    // probes included (not usable). A source whose file name is the active
    // plug-in's gives a copy of the active one instead of a probe. Later
    // calls return the same list.
    const std::vector<std::unique_ptr<CPlugin>>& Enumerate(const CPlugin* active);
    bool IsEnumerated() const { return enumerated_; }

private:
    void offer(std::unique_ptr<CPlugin> candidate, const CPlugin* active);

    struct Source {
        std::unique_ptr<CPlugin> plugin;  // or, when null, the folder
        std::string folder;
    };
    std::vector<Source> sources_;
    std::vector<std::unique_ptr<CPlugin>> available_;
    bool enumerated_ = false;
};

}  // namespace plugins
