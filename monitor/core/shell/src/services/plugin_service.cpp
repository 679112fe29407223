#include "plugin_service.h"

#include "framelist/frame_list.h"
#include "plugin_builtins/plugin_factory.h"
#include "plugin_host/analysis_plugin.h"
#include "plugin_host/conversion_plugin.h"
#include "shell/lin_mode.h"
#include "shell/monitor_app.h"
#include "shell/program_version.h"
#include "win/messagebox.h"

#include <QHeaderView>
#include <QTableView>

#include <cstdio>

namespace {

const QString kPluginCaption = QStringLiteral("Lumora Plugin");

void showWarning(QWidget* window, const std::string& text)
{
    win::MessageBox(window, QString::fromLatin1(text.c_str()), kPluginCaption, win::MB_OK | win::MB_ICONWARNING);
}

}  // namespace

PluginService::PluginService(std::string folder, std::function<void()> clearFrames, std::function<bool()> unattended)
    : folder_(std::move(folder)), clearFrames_(std::move(clearFrames)), unattended_(std::move(unattended))
{
    plugins::PluginHostEnvironment environment;
    environment.linMode = IsLinMode();
    const ProgramVersion version = GetProgramVersion();
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", int(version.major), int(version.minor));
    environment.hostVersion = text;
    environment.openDebugConsole = [] {
        if (CMonitorApp* app = TheMonitorApp())
            app->OpenDebugConsole();
    };
    plugins::SetPluginHostEnvironment(std::move(environment));
}

void PluginService::warn(const std::string& text) const
{
    if (!unattended_ || !unattended_())
        showWarning(window_, text);
}

// The frame list is gone by now: the acquisition and the log view let go
// of the plug-in, then it is unloaded.
PluginService::~PluginService()
{
    if (active_ && analysisHandler_)
        analysisHandler_(nullptr);
    if (active_)
        active_->Unload();
}

void PluginService::ActivatePluginByName(const std::string& name)
{
    std::string refusal;
    const std::unique_ptr<plugins::CPlugin> named = plugins::CreatePluginFromName(name, folder_, &refusal);
    if (!named) {
        if (!refusal.empty())
            warn(refusal);
        return;
    }
    ActivatePlugin(*named, false, nullptr, 0);
}

bool PluginService::ActivatePlugin(const plugins::CPlugin& plugin, bool reload, const void* data, std::uint32_t size)
{
    if (clearFrames_)
        clearFrames_();
    if (cache_) {
        cache_->Invalidate();
        model_->SetItemCount(0);
    }
    std::unique_ptr<plugins::CPlugin> copy = plugin.Clone();
    plugins::PluginLoadOptions options;
    options.reload = reload;
    options.profilePath = settingsFile_;
    options.reloadData = data;
    options.reloadSize = size;
    if (!copy->Load(options)) {
        warn(copy->ErrorText());
        return false;
    }
    UnloadPlugin();
    active_ = std::move(copy);
    active_->SetFirstListColumn(framelist::kStandardColumns);
    columns_ = std::make_unique<PluginFrameColumns>(*active_);
    showColumns();
    if (analysisHandler_) {
        const processing::AnalysisPlugin analysis = plugins::MakeAnalysisPlugin(*active_);
        analysisHandler_(&analysis);
    }
    if (!active_->InitMessage().empty())
        warn(active_->InitMessage());
    return true;
}

void PluginService::UnloadPlugin()
{
    if (!active_)
        return;
    if (analysisHandler_)
        analysisHandler_(nullptr);
    hideColumns();
    columns_.reset();
    active_->Unload();
    active_.reset();
}

void PluginService::showColumns()
{
    if (!cache_ || !columns_)
        return;
    cache_->AttachPlugin(columns_.get());
    cache_->Refresh();
    model_->ColumnsChanged();
    auto& columns = active_->DisplayColumns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        columns[i].listColumn = static_cast<std::uint32_t>(framelist::kStandardColumns + i);
        list_->horizontalHeader()->resizeSection(static_cast<int>(columns[i].listColumn),
                                                 static_cast<int>(columns[i].widthPixels));
    }
}

void PluginService::hideColumns()
{
    if (!cache_)
        return;
    cache_->DetachPlugin();
    cache_->Refresh();
    model_->ColumnsChanged();
}

void PluginService::AttachFrameList(framelist::CFrameRowCache& cache, framelist::FrameListModel& model,
                                    QTableView& list, QWidget* window)
{
    cache_ = &cache;
    model_ = &model;
    list_ = &list;
    window_ = window;
    showColumns();
}

const processing::ConversionPlugin* PluginService::LoadConversionPlugin(const std::string& name,
                                                                        const std::string& profile)
{
    std::string refusal;
    std::unique_ptr<plugins::CPlugin> plugin = plugins::CreatePluginFromName(name, folder_, &refusal);
    if (!plugin) {
        if (!refusal.empty())
            showWarning(nullptr, refusal);
        return nullptr;
    }
    plugins::PluginLoadOptions options;
    options.profilePath = profile;
    if (!plugin->Load(options)) {
        showWarning(nullptr, plugin->ErrorText());
        return nullptr;
    }
    conversionPlugin_ = std::move(plugin);
    conversion_ = std::make_unique<processing::ConversionPlugin>(plugins::MakeConversionPlugin(*conversionPlugin_));
    return conversion_.get();
}

void PluginService::NotifyExit()
{
    if (!active_)
        return;
    std::uint32_t word = 0;
    active_->Entries().notify(LUMORA_NOTIFY_EXIT, 0, &word);
}

void PluginService::ShowPluginsPage(QWidget* parent, bool receptionRunning)
{
    dialogs::ShowPluginsDialog(parent, *this, receptionRunning);
}

plugins::PluginList& PluginService::AvailablePlugins()
{
    if (!available_)
        available_ = plugins::MakePluginList(folder_);
    return *available_;
}

void PluginService::ChangePlugins(plugins::PluginChangeRequest& request)
{
    // The request's plug-ins may be the active one: nothing is read of them
    // once it is unloaded.
    if (request.reload) {
        request.reloadSucceeded = false;
        if (active_ && active_->GetClassId() == request.reload->GetClassId()) {
            const std::unique_ptr<plugins::CPlugin> copy = active_->Clone();
            UnloadPlugin();
            request.reloadSucceeded = ActivatePlugin(*copy, true, request.settings, request.settingsSize);
        }
    }
    if (request.unload) {
        UnloadPlugin();
        request.unloadSucceeded = true;
    }
    if (request.activate) {
        if (active_ && active_->GetClassId() == request.activate->GetClassId())
            request.activateSucceeded = true;
        else
            request.activateSucceeded = ActivatePlugin(*request.activate, false, nullptr, 0);
    }
    request.activeAfter = active_.get();
}

QWidget* PluginService::SettingsPage::CreatePage(QWidget* parent, bool acquisitionRunning)
{
    page_ = new dialogs::CPluginsPage(service_, parent);
    page_->SetLocked(acquisitionRunning);
    return page_;
}
