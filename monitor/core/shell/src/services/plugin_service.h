#pragma once

#include "dialogs/plugins_page.h"
#include "plugin_frame_columns.h"
#include "plugin_host/plugin.h"
#include "processing/plugin_binding.h"
#include "shell/services/monitor_seams.h"

#include <functional>
#include <memory>
#include <string>

// The monitor's active plug-in: activated by name from the profile or the
// command line, its columns in the frame list, and the plug-in of a
// --convert batch run.
class PluginService final : public PluginHost, public dialogs::PluginChanger {
public:
    // clearFrames empties the captured frames (activation clears them);
    // unattended tells that a remote command runs, when no box may be shown.
    PluginService(std::string folder, std::function<void()> clearFrames = {}, std::function<bool()> unattended = {});
    ~PluginService() override;
    PluginService(const PluginService&) = delete;
    PluginService& operator=(const PluginService&) = delete;

    void SetSettingsFile(const std::string& path) override { settingsFile_ = path; }
    void ActivatePluginByName(const std::string& name) override;
    const processing::ConversionPlugin* LoadConversionPlugin(const std::string& name,
                                                             const std::string& profile) override;
    void NotifyExit() override;
    void AttachFrameList(framelist::CFrameRowCache& cache, framelist::FrameListModel& model, QTableView& list,
                         QWidget* window) override;
    void ShowPluginsPage(QWidget* parent, bool receptionRunning) override;

    // The plug-ins page's requests: reload with new settings, unload, activate.
    const plugins::CPlugin* ActivePlugin() const override { return active_.get(); }
    plugins::PluginList& AvailablePlugins() override;
    void ChangePlugins(plugins::PluginChangeRequest& request) override;

    // Activates a copy of the plug-in: false (with the error shown) when it
    // does not load.
    bool ActivatePlugin(const plugins::CPlugin& plugin, bool reload, const void* data, std::uint32_t size);
    void UnloadPlugin();
    const plugins::CPlugin* Active() const { return active_.get(); }

private:
    void showColumns();
    void warn(const std::string& text) const;
    void hideColumns();

    std::string folder_;
    std::function<void()> clearFrames_;
    std::function<bool()> unattended_;
    std::string settingsFile_;
    std::unique_ptr<plugins::CPlugin> active_;
    std::unique_ptr<PluginFrameColumns> columns_;
    std::unique_ptr<plugins::PluginList> available_;
    std::unique_ptr<plugins::CPlugin> conversionPlugin_;
    std::unique_ptr<processing::ConversionPlugin> conversion_;
    framelist::CFrameRowCache* cache_ = nullptr;
    framelist::FrameListModel* model_ = nullptr;
    QTableView* list_ = nullptr;
    QWidget* window_ = nullptr;
};
