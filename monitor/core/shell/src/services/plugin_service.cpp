/*
 * Holds the one active plug-in and connects it to the frame list, the analysis, the send list and
 * the background conversions. Activation clones and loads the new plug-in before the old one is
 * dropped, then hands its calls to each user in turn. Unloading goes the other way: every user
 * lets go first, then the conversions end, the columns are detached, and only then is the plug-in
 * unloaded. A plug-in loaded by LoadConversionPlugin is kept apart from the active one.
 */
#include "plugin_service.h"

#include "framelist/frame_list.h"
#include "plugin_builtins/plugin_factory.h"
#include "plugin_host/analysis_plugin.h"
#include "plugin_host/conversion_plugin.h"
#include "shell/exit_limits.h"
#include "shell/lin_mode.h"
#include "shell/monitor_app.h"
#include "shell/program_version.h"
#include "signal_view/signal_view_content.h"
#include "win/messagebox.h"

#include <QHeaderView>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

namespace {

const QString kPluginCaption = QStringLiteral("Lumora Plugin");

void showWarning(QWidget* window, const std::string& text)
{
    win::MessageBox(window, QString::fromLatin1(text.c_str()), kPluginCaption, win::MB_OK | win::MB_ICONWARNING);
}

}  // namespace

PluginService::PluginService(std::string folder, std::function<bool()> unattended, ConversionQueues* conversions)
    : folder_(std::move(folder)), unattended_(std::move(unattended)), conversions_(conversions)
{
    plugins::PluginHostEnvironment environment;
    environment.linMode = IsLinMode();
    const ProgramVersion version = GetProgramVersion();
    char text[32];
    // The minor version has at least two digits: 3 and 7 give "3.07".
    std::snprintf(text, sizeof text, "%d.%02d", int(version.major), int(version.minor));
    environment.hostVersion = text;
    // The application is looked up at each call, so the callback does nothing while there is none.
    environment.openDebugConsole = [] {
        if (CMonitorApp* app = TheMonitorApp())
            app->OpenDebugConsole();
    };
    plugins::SetPluginHostEnvironment(std::move(environment));
}

void PluginService::warn(const std::string& text) const
{
    // Without an unattended callback the program counts as attended and the box is shown.
    if (!unattended_ || !unattended_())
        showWarning(window_, text);
}

// The frame list is gone by now: the acquisition and the log view let go
// of the plug-in, then it is unloaded.
PluginService::~PluginService()
{
    if (active_ && analysisHandler_)
        analysisHandler_(nullptr);
    stopConversions();
    if (active_)
        active_->Unload();
}

// A background conversion may be calling the plug-in: it ends first.
void PluginService::stopConversions()
{
    // activeCalls_ is set only while a plug-in is connected, so a second call returns here.
    if (!conversions_ || !activeCalls_)
        return;
    // The queue loses the plug-in before the workers are stopped, so that new work does not pick
    // it up in between.
    conversions_->SetPlugin(nullptr);
    conversions_->Stop(exit_limits::kConversionWorkers);
    activeCalls_.reset();
}

void PluginService::ActivatePluginByName(const std::string& name)
{
    std::string refusal;
    // This object only identifies the plug-in; ActivatePlugin loads a clone of it. An empty
    // refusal text means the failure is not reported.
    const std::unique_ptr<plugins::CPlugin> named = plugins::CreatePluginFromName(name, folder_, &refusal);
    if (!named) {
        if (!refusal.empty())
            warn(refusal);
        return;
    }
    ActivatePlugin(*named, false, nullptr, 0);
}

// Returns false when the new plug-in does not load. The earlier one then stays active and
// connected, but the list has already been cleared.
bool PluginService::ActivatePlugin(const plugins::CPlugin& plugin, bool reload, const void* data, std::uint32_t size)
{
    if (cleared_)
        cleared_();
    // The cache, model and list pointers are set together in AttachFrameList, so testing the cache
    // covers the model too.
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
    // The old plug-in goes only now, after the new one has loaded.
    unload();
    active_ = std::move(copy);
    active_->SetFirstListColumn(framelist::kStandardColumns);
    // The columns object keeps a reference to the active plug-in, so it must be destroyed before
    // active_ is.
    columns_ = std::make_unique<PluginFrameColumns>(*active_);
    showColumns();
    if (analysisHandler_) {
        // This object lives only to the end of the block; the handler must not keep its address.
        const processing::AnalysisPlugin analysis = plugins::MakeAnalysisPlugin(*active_);
        analysisHandler_(&analysis);
    }
    activeCalls_ = std::make_shared<const processing::ConversionPlugin>(plugins::MakeConversionPlugin(*active_));
    if (conversions_)
        conversions_->SetPlugin(activeCalls_);
    if (sendListHandler_)
        sendListHandler_(activeCalls_.get());
    // A message from a successful load is only a notice, shown once everything is connected.
    if (!active_->InitMessage().empty())
        warn(active_->InitMessage());
    notifyChanged();
    return true;
}

// Returns false only when the user cancels; having no active plug-in counts as success.
bool PluginService::UnloadActivePlugin()
{
    if (!active_)
        return true;
    const bool unattended = unattended_ && unattended_();
    // The question appears only while conversions are busy and someone is there to answer it; an
    // unattended run aborts them without asking.
    if (conversions_ && conversions_->IsBusy() && !unattended &&
        win::MessageBox(window_, QStringLiteral("On-the-fly Conversion is still in progress and must be aborted!"),
                        QStringLiteral("Unload Plugin..."), win::MB_OKCANCEL | win::MB_ICONWARNING) == win::IDCANCEL)
        return false;
    // The conversions call the plug-in: they end before it goes.
    if (conversions_)
        conversions_->Stop(exit_limits::kConversionWorkers);
    unload();
    notifyChanged();
    return true;
}

// The order matters: the handlers, the workers and the row cache can all reach the plug-in, so
// each is detached before Unload.
void PluginService::unload()
{
    if (!active_)
        return;
    if (analysisHandler_)
        analysisHandler_(nullptr);
    if (sendListHandler_)
        sendListHandler_(nullptr);
    stopConversions();
    // Needed for the case without conversion queues, where stopConversions returns early and
    // leaves the calls in place.
    activeCalls_.reset();
    // The cache still points to the columns object until this call, so it comes before the reset.
    hideColumns();
    columns_.reset();
    active_->Unload();
    active_.reset();
}

void PluginService::notifyChanged() const
{
    if (changed_)
        changed_();
}

std::optional<ActivePluginInfo> PluginService::ActivePluginDetails() const
{
    if (!active_)
        return std::nullopt;
    ActivePluginInfo info;
    info.profileName = active_->FileName();
    info.name = active_->Name();
    info.version = active_->Version();
    info.displayName = active_->DisplayName();
    info.signalView = active_->HasSignalView();
    // Points to the active plug-in without owning it, and becomes invalid when that is unloaded.
    info.identity = active_.get();
    return info;
}

void PluginService::SaveSettings(const std::string& path)
{
    if (active_)
        active_->Entries().saveSettings(path.c_str(), active_->GetClassId().c_str());
}

// Returns null without an active plug-in, without a signal view, for a CAN FD frame the plug-in
// does not handle, or when its answer fails the validity check. The result is the plug-in's own
// pointer, not a copy.
const PluginDetailInfo* PluginService::SignalDetail(const FrameTimeRecord& time, const CapturedFrame& frame,
                                                    const std::uint8_t* privateMemory, std::int32_t source)
{
    if (!active_ || !active_->HasSignalView() || (IsFdFrame(time) && !active_->HandlesCanFd()))
        return nullptr;
    // As in the frame list, the plug-in works on copies, with the length byte in its own form and
    // the attributes cleared.
    CapturedFrame frameCopy = frame;
    frameCopy.len = PluginLenByte(frame, time);
    frameCopy.attributes = 0;
    FrameTimeRecord timeCopy = time;
    CPluginContext context{};
    context.size = sizeof context;
    context.contextValue = active_->ContextValue(LUMORA_CONTEXT_INDEX_RECEIVE);
    context.flags = static_cast<std::uint32_t>(source);
    context.frame = &frameCopy;
    context.timeRecord = &timeCopy;
    // Only a plug-in that analyses frames has memory kept with them.
    std::array<std::uint8_t, plugins::kMaxPrivateMemory> memory{};
    const std::uint32_t memorySize = privateMemory && active_->HasAnalyze() ? active_->PrivateMemorySize() : 0;
    std::copy_n(privateMemory, memorySize, memory.begin());
    context.privateMemory = memorySize ? memory.data() : nullptr;
    context.privateMemorySize = memorySize;
    PluginDetailInfo* detail = nullptr;
    const std::uint32_t result = active_->Entries().getDetailText(&context, &detail);
    return signalview::IsValidDetail(result, detail) ? detail : nullptr;
}

void PluginService::showColumns()
{
    // Called both on activation and when the frame list is attached. Whichever comes first returns
    // here, and the second does the work.
    if (!cache_ || !columns_)
        return;
    cache_->AttachPlugin(columns_.get());
    cache_->Refresh();
    std::vector<QIcon> icons;
    for (const std::string& path : active_->Icons()) {
        // A relative path is the plug-in's own file.
        const std::filesystem::path file(path);
        // For an external plug-in in folder "plug", "a.png" becomes "plug/a.png"; absolute paths
        // and those of internal plug-ins are used unchanged.
        icons.emplace_back(QString::fromStdString(
            (file.is_relative() && !active_->IsInternal() ? std::filesystem::path(active_->Folder()) / file : file)
                .string()));
    }
    model_->SetPluginIcons(std::move(icons));
    model_->ColumnsChanged();
    auto& columns = active_->DisplayColumns();
    std::uint64_t fixedFont = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Plug-in columns follow the standard ones, so the first gets the number kStandardColumns
        // and the next one more.
        columns[i].listColumn = static_cast<std::uint32_t>(framelist::kStandardColumns + i);
        list_->horizontalHeader()->resizeSection(static_cast<int>(columns[i].listColumn),
                                                 static_cast<int>(columns[i].widthPixels));
        // The mask has one bit for each list column. Shifting by 64 or more would be undefined, so
        // columns from 64 on are not marked.
        if (columns[i].fixedFont && columns[i].listColumn < 64)
            fixedFont |= std::uint64_t(1) << columns[i].listColumn;
    }
    list_->m_fixedFontColumns = fixedFont;
    list_->viewport()->update();
}

void PluginService::hideColumns()
{
    if (!cache_)
        return;
    // The cache drops its pointer before it refreshes, so the rows are rebuilt without the
    // plug-in.
    cache_->DetachPlugin();
    cache_->Refresh();
    model_->SetPluginIcons({});
    model_->ColumnsChanged();
    list_->m_fixedFontColumns = 0;
}

void PluginService::AttachFrameList(framelist::CFrameRowCache& cache, framelist::FrameListModel& model,
                                    CVirtualListCtrl& list, QWidget* window)
{
    cache_ = &cache;
    model_ = &model;
    list_ = &list;
    window_ = window;
    showColumns();
}

// Returns null after a failed creation or load, and the previously loaded conversion plug-in then
// stays. The result is owned here and is valid until the next successful load or the end of the
// service.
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
    // The call needs a place for its answer, but the answer is not used at exit.
    std::uint32_t word = 0;
    active_->Entries().notify(LUMORA_NOTIFY_EXIT, 0, &word);
}

void PluginService::ShowPluginsPage(QWidget* parent, bool receptionRunning)
{
    dialogs::ShowPluginsDialog(parent, *this, receptionRunning);
}

plugins::PluginList& PluginService::AvailablePlugins()
{
    // The list is made on first use and then kept, so later calls return the same one.
    if (!available_)
        available_ = plugins::MakePluginList(folder_);
    return *available_;
}

// Handles reload, unload and activation in this order and reports each result in the request.
void PluginService::ChangePlugins(plugins::PluginChangeRequest& request)
{
    // The request's plug-ins may be the active one: nothing is read of them
    // once it is unloaded.
    if (request.reload) {
        request.reloadSucceeded = false;
        // Only the active plug-in can be reloaded; for another class the reload is reported as
        // failed.
        if (active_ && active_->GetClassId() == request.reload->GetClassId()) {
            // Cloned before the unload, which destroys the active plug-in. If the user cancels the
            // unload, the activation is skipped.
            const std::unique_ptr<plugins::CPlugin> copy = active_->Clone();
            request.reloadSucceeded =
                UnloadActivePlugin() && ActivatePlugin(*copy, true, request.settings, request.settingsSize);
        }
    }
    if (request.unload)
        request.unloadSucceeded = UnloadActivePlugin();
    if (request.activate) {
        // A plug-in that is still active counts as activated and is not loaded again.
        if (active_ && active_->GetClassId() == request.activate->GetClassId())
            request.activateSucceeded = true;
        else if (!request.unloadSucceeded)
            request.activateSucceeded = false;  // the plug-in the user kept stays
        else
            request.activateSucceeded = ActivatePlugin(*request.activate, false, nullptr, 0);
    }
    // Null when no plug-in is left active.
    request.activeAfter = active_.get();
}

QWidget* PluginService::SettingsPage::CreatePage(QWidget* parent, bool acquisitionRunning)
{
    // The Qt parent deletes the page, which is locked at once if an acquisition is running.
    page_ = new dialogs::CPluginsPage(service_, parent);
    page_->SetLocked(acquisitionRunning);
    return page_;
}
