/*
 * Presents the built-in decoder as a plug-in object whose entry points are functions of the
 * program itself. Settings and state are function-local statics, so all CDbcPlugin objects, clones
 * included, work on the same data.
 */
#include "plugin_dbc/dbc_plugin.h"

#include "dbc_entry_points.h"
#include "plugin_host/plugin_names.h"
#include "plugin_state.h"
#include "processing/plugin_binding.h"

namespace plugins {

DbcPluginSettings& CurrentDbcPluginSettings()
{
    static DbcPluginSettings settings;
    return settings;
}

namespace dbc {

PluginState& State()
{
    static PluginState state;
    return state;
}

// LIN mode overrides the stored setting, whatever its value.
bool CanopenOn()
{
    return !State().linMode && CurrentDbcPluginSettings().canopen;
}

bool DbcOn()
{
    return CurrentDbcPluginSettings().dbc && State().database.IsLoaded();
}

}  // namespace dbc

CDbcPlugin::CDbcPlugin() : CPlugin(true, kDbcPluginFileName, "")
{ }

CDbcPlugin::~CDbcPlugin()
{
    Unload();
}

std::unique_ptr<CPlugin> CDbcPlugin::Clone() const
{
    auto clone = std::make_unique<CDbcPlugin>();
    CopyIdentityTo(*clone);
    return clone;
}

// Neither parameter is used and binding cannot fail, as there is no library to load. The table is
// reset first so that entries not set here stay empty.
bool CDbcPlugin::Bind(const std::string&, std::string&)
{
    entries_ = {};
    entries_.version = dbc::Version;
    entries_.init = dbc::Init;
    entries_.notify = dbc::Notify;
    entries_.getDisplay = dbc::GetDisplay;
    entries_.getDetailText = dbc::GetDetailText;
    entries_.loadSettings = dbc::LoadSettings;
    entries_.saveSettings = dbc::SaveSettings;
    entries_.doSetupDlg = dbc::DoSetupDlg;
    // The reload after the setup dialog passes no data: Init parses again.
    processing::PluginEntryPoints replacements;
    processing::InstallPluginReplacements(replacements);
    entries_.reloadSettings = replacements.reloadSettings;
    return true;
}

// Frees nothing itself; the database goes when Notify receives the unbinding or exit code.
bool CDbcPlugin::Unbind(std::string*)
{
    return true;
}

}  // namespace plugins
