/*
 * Creates plug-in objects that the caller owns: a single one chosen by how its name is classified,
 * or a list with both built-in plug-ins ahead of what a folder adds.
 */
#include "plugin_builtins/plugin_factory.h"

#include "plugin_canfd/canfd_plugin.h"
#include "plugin_dbc/dbc_plugin.h"
#include "plugin_host/dll_plugin.h"
#include "plugin_host/plugin_names.h"

namespace plugins {

// Null with refusal untouched means the name stands for no plug-in; a refused name also gives
// null, but with its text in refusal unless that pointer is null.
std::unique_ptr<CPlugin> CreatePluginFromName(const std::string& name, const std::string& folder, std::string* refusal)
{
    switch (ClassifyPluginName(name)) {
    case PluginNameKind::None:
        return nullptr;
    case PluginNameKind::CanFd:
        return std::make_unique<CanFdPlugin>();
    case PluginNameKind::Dbc:
        return std::make_unique<CDbcPlugin>();
    case PluginNameKind::Library:
        return std::make_unique<CDllPlugin>(folder, name);
    case PluginNameKind::Refused:
        break;
    }
    if (refusal)
        *refusal = RefusedPluginNameText(name);
    return nullptr;
}

std::unique_ptr<PluginList> MakePluginList(const std::string& folder)
{
    auto list = std::make_unique<PluginList>();
    list->AddPlugin(std::make_unique<CanFdPlugin>());
    list->AddPlugin(std::make_unique<CDbcPlugin>());
    list->AddFolder(folder);
    return list;
}

}  // namespace plugins
