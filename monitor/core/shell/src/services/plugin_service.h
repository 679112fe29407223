#pragma once

#include "dialogs/advanced_settings_dlg.h"
#include "dialogs/plugins_page.h"
#include "plugin_frame_columns.h"
#include "plugin_host/plugin.h"
#include "processing/plugin_binding.h"
#include "shell/services/monitor_seams.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

// The monitor's active plug-in: activated by name from the profile or the
// command line, its columns, icons and fixed-pitch cells in the frame list,
// its settings in the profiles, its details for the signal view, and the
// plug-in of a --convert batch run.
class PluginService final : public PluginHost, public dialogs::PluginChanger {
public:
    // unattended tells that a remote command runs, when no box may be shown;
    // conversions are the background conversions an unload aborts.
    explicit PluginService(std::string folder, std::function<bool()> unattended = {},
                           ConversionQueues* conversions = nullptr);
    ~PluginService() override;
    PluginService(const PluginService&) = delete;
    PluginService& operator=(const PluginService&) = delete;

    void SetSettingsFile(const std::string& path) override { settingsFile_ = path; }
    void ActivatePluginByName(const std::string& name) override;
    std::optional<ActivePluginInfo> ActivePluginDetails() const override;
    bool UnloadActivePlugin() override;
    void SaveSettings(const std::string& path) override;
    void SetChangeHandler(std::function<void()> handler) override { changed_ = std::move(handler); }
    void SetClearHandler(std::function<void()> handler) override { cleared_ = std::move(handler); }
    const PluginDetailInfo* SignalDetail(const FrameTimeRecord& time, const CapturedFrame& frame,
                                         const std::uint8_t* privateMemory, std::int32_t source) override;
    const processing::ConversionPlugin* ActiveConversionPlugin() const override { return activeCalls_.get(); }
    const processing::ConversionPlugin* LoadConversionPlugin(const std::string& name,
                                                             const std::string& profile) override;
    void NotifyExit() override;
    void AttachFrameList(framelist::CFrameRowCache& cache, framelist::FrameListModel& model, CVirtualListCtrl& list,
                         QWidget* window) override;
    void ShowPluginsPage(QWidget* parent, bool receptionRunning) override;
    AdvancedPluginsPage* PluginsSettingsPage() override { return &settingsPage_; }

    // The plug-ins page's requests: reload with new settings, unload, activate.
    const plugins::CPlugin* ActivePlugin() const override { return active_.get(); }
    plugins::PluginList& AvailablePlugins() override;
    void ChangePlugins(plugins::PluginChangeRequest& request) override;

    // Activates a copy of the plug-in: false (with the error shown) when it
    // does not load.
    bool ActivatePlugin(const plugins::CPlugin& plugin, bool reload, const void* data, std::uint32_t size);
    const plugins::CPlugin* Active() const { return active_.get(); }
    // Told of the plug-in that analyses frames once it is active, and told
    // none before it is unloaded.
    void SetAnalysisHandler(std::function<void(const processing::AnalysisPlugin*)> handler)
    {
        analysisHandler_ = std::move(handler);
    }
    // Told of the active plug-in's columns for the send list once it is
    // active, and told none before it is unloaded.
    void SetSendListHandler(std::function<void(const processing::ConversionPlugin*)> handler)
    {
        sendListHandler_ = std::move(handler);
    }

private:
    // The page the advanced settings dialog shows on its "Plugins" tab.
    class SettingsPage final : public AdvancedPluginsPage {
    public:
        explicit SettingsPage(PluginService& service) : service_(service) { }
        QWidget* CreatePage(QWidget* parent, bool acquisitionRunning) override;
        bool IsChangePending() const override { return page_ && page_->IsChangePending(); }
        bool ApplySelection() override { return !page_ || page_->ApplySelection(); }

    private:
        PluginService& service_;
        QPointer<dialogs::CPluginsPage> page_;
    };

    void showColumns();
    void warn(const std::string& text) const;
    void hideColumns();
    void stopConversions();
    // Takes the active plug-in out of the list and unloads it.
    void unload();
    void notifyChanged() const;

    std::string folder_;
    std::function<bool()> unattended_;
    std::function<void(const processing::AnalysisPlugin*)> analysisHandler_;
    std::function<void(const processing::ConversionPlugin*)> sendListHandler_;
    ConversionQueues* conversions_ = nullptr;
    std::function<void()> changed_;
    std::function<void()> cleared_;
    std::string settingsFile_;
    std::unique_ptr<plugins::CPlugin> active_;
    std::unique_ptr<PluginFrameColumns> columns_;
    std::unique_ptr<plugins::PluginList> available_;
    SettingsPage settingsPage_{*this};
    std::unique_ptr<plugins::CPlugin> conversionPlugin_;
    std::unique_ptr<processing::ConversionPlugin> conversion_;
    // The active plug-in as the send list and the conversions to text call it.
    std::shared_ptr<const processing::ConversionPlugin> activeCalls_;
    framelist::CFrameRowCache* cache_ = nullptr;
    framelist::FrameListModel* model_ = nullptr;
    CVirtualListCtrl* list_ = nullptr;
    QWidget* window_ = nullptr;
};
