/*
 * Connects the built-in CAN FD plug-in to entry points linked into the program, so Bind only fills
 * the function table, ignoring its path, and Unbind has nothing to release.
 */
#include "plugin_canfd/canfd_plugin.h"

#include "plugin_canfd/canfd_entry_points.h"
#include "plugin_host/plugin_names.h"

namespace plugins {

CanFdPlugin::CanFdPlugin() : CPlugin(true, kCanFdPluginFileName, "")
{ }

CanFdPlugin::~CanFdPlugin()
{
    // Called while virtual calls still reach this class's overrides.
    Unload();
}

std::unique_ptr<CPlugin> CanFdPlugin::Clone() const
{
    auto clone = std::make_unique<CanFdPlugin>();
    CopyIdentityTo(*clone);
    return clone;
}

bool CanFdPlugin::Bind(const std::string&, std::string&)
{
    entries_ = {};
    entries_.version = canfd::Version;
    entries_.init = canfd::Init;
    entries_.getDisplay = canfd::GetDisplay;
    entries_.getDetailText = canfd::GetDetailText;
    entries_.editSendlistDlg = canfd::EditSendlistDlg;
    return true;
}

bool CanFdPlugin::Unbind(std::string*)
{
    return true;
}

}  // namespace plugins
