/*
 * Runs the main window: joins the services to its controls and keeps buttons, menus and status
 * panes in step with the acquisition. DoModal first calls OnInitDialog, which reads the profile,
 * creates the send list and statistics views, applies command line and stored view settings, and
 * places the window. Start-up actions are posted to the event loop and arrive in OnCommand, which
 * ends in UpdateRunControls. That method compares the running state with the last one seen and, on
 * a change, switches the services online or offline and refreshes what the driver reports.
 */
#include "shell/monitor_dlg.h"

#include "log_viewer_window.h"

#include "dialogs/statistics_form_view.h"
#include "processing/text_log.h"
#include "shell/control_ids.h"
#include "shell/drop_down_combo_box.h"
#include "shell/field_keys.h"
#include "shell/net_controls.h"
#include "shell/id_descriptions.h"
#include "shell/lin_mode.h"
#include "shell/main_menu.h"
#include "shell/command_line.h"
#include "shell/main_window_state.h"
#include "busload_graph/busload_graph.h"
#include "shell/send_bar.h"
#include "shell/send_bar_rules.h"
#include "shell/vylan_binding.h"
#include "shell/window_placement.h"
#include "win/messagebox.h"
#include "win/priority.h"
#include "win/thread_message.h"
#include "widgets/monitor_status_bar.h"
#include "widgets/splitter_ctrl.h"
#include "widgets/wait_box.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QListWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

namespace {

// Bytes. A send list file has to be larger than this before LoadSendListFile shows a wait box.
constexpr std::uintmax_t kLargeSendList = 15000;
// Index into statusPanes_, so at least six panes must exist before OnToggleDecimalIds runs.
constexpr std::size_t kIdBasePane = 5;
constexpr int kMinimumWidthLoss = 80;

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

}  // namespace

CMonitorDlg::CMonitorDlg(CMonitorCommandLineInfo& commandLine, const MainWindowState& windowState,
                         MonitorServices services, QWidget* parent)
    : QDialog(parent), commandLine_(commandLine), windowState_(windowState), services_(std::move(services))
{ }

// The net controls use the services, which go before the dialog's children;
// the window is hidden while the plug-in columns its list's header reads
// still exist.
CMonitorDlg::~CMonitorDlg()
{
    hide();
    if (graph_)
        services_.statistics->DetachGraph(graph_);
    delete netControls_;
}

int CMonitorDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

// The order of the steps counts. BuildWindow must create the controls before Control() looks them
// up, ReadProfile must come before the first use of settings_, and command line values are applied
// after it so that they override the profile.
void CMonitorDlg::OnInitDialog()
{
    BuildWindow();
    BindVylanExtensions();
    services_.net->BindExtensions(Vylan(), IsLinMode());
    if (!title_.empty())
        setWindowTitle(text(title_));
    if (IsLinMode()) {
        // The bitrate box must be editable in LIN mode, as a fixed combo box has no line edit. The
        // field then takes up to six digits: "19200" is accepted, "19.2" is not.
        auto* bitrate = static_cast<QComboBox*>(Control(ids::kBitrate))->lineEdit();
        bitrate->setMaxLength(6);
        bitrate->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), bitrate));
    }

    const RecentPaths recent = ReadRecentPaths(*windowState_.profile);
    profileName_ = recent.profileName;
    profileFolder_ = recent.profilePath;
    logFolder_ = recent.logPath;

    const std::string profile = ChooseProfile();
    ReadProfile(profile);
    BindNetControls();
    ConnectRetransmissionSetup();
    services_.acquisition->SetCaptureCapacity(settings_.backbuffer);

    tzset();

    std::string triggerState;
    triggerSettings_.FormatStateText(triggerSettings_.state, triggerState);
    statusPanes_[0]->setText(QStringLiteral("Fill:"));
    statusPanes_[1]->setText(QStringLiteral("Bus:"));
    statusPanes_[2]->setText(QStringLiteral("STOPPED"));
    statusPanes_[3]->setText(text(triggerState));

    SendListService& sendList = *services_.sendList;
    sendListForm_ = sendList.CreateToolbar(this);
    // The run controls are refreshed as well because the Exit button is disabled while the send
    // list is transmitting.
    sendList.SetTransmittingHandler([this](bool transmitting) {
        SetSendListActive(transmitting);
        UpdateRunControls();
    });
    sendList.SetStartItemHandler([this](const char*, bool enabled) { sendListCanRun_ = enabled; });
    ConnectSendListCommands();
    sendList.SetGridLines(settings_.gridlines);
    sendList.OnSysColorChange();
    sendListForm_->show();
    sendList.SetOnline(false);
    sendList.SetToolTips(settings_.tooltips);
    sendList.SetFile(recent.sendlistName, recent.sendlistPath);

    statisticsView_ = services_.statistics->CreateView(this);
    if (auto* view = qobject_cast<CStatisticsFormView*>(statisticsView_))
        view->saveStatistics = [this] { OnMenuCommand(menu::kSaveStatistics); };
    statisticsView_->show();
    CreatePanes();

    // Written into the settings, not just used for loading, so later readers of settings_ see the
    // file in force.
    if (!commandLine_.idDescriptionFile.empty())
        settings_.id2description = commandLine_.idDescriptionFile;
    TheIdDescriptionMap().Load(settings_.id2description);

    ApplyCommandLinePriority();
    sendBar_->SetFilling(false);
    if (!sendListFile_.empty())
        LoadSendListFile(sendListFile_);
    ApplyToolTips(settings_.tooltips);

    profilePath_ = profile;
    // A plug-in named on the command line replaces the name held so far. The handlers and the
    // settings file are in place before the plug-in is activated.
    if (!commandLine_.pluginName.empty())
        pluginName_ = commandLine_.pluginName;
    ConnectPluginHandlers();
    services_.plugins->SetSettingsFile(profilePath_);
    if (!pluginName_.empty())
        ActivateProfilePlugin(pluginName_);

    ApplyViewFlags(windowState_.storedPlacement.flags);
    PostCommandLineAction();
    PlaceWindow();
    // Set to the opposite of the stored choice on purpose, because the toggle that follows flips
    // it and updates the controls that depend on it. With the flag stored, the value goes to false
    // here, then to true, and the pane shows DEC.
    view_.decimalIds = (windowState_.storedPlacement.flags & view_flags::kDecimalIds) == 0;
    OnToggleDecimalIds();
    ShowSendBarId();
    StartRemoteControl();
    ConnectFrameList();
    UpdateRunControls();
    sendBar_->UpdateEventCheckDependencies();
    // Asked after StartRemoteControl, so that dropping files is already refused when the remote
    // server has come up.
    setAcceptDrops(!services_.remote->IsRunning());
    if (IsLinMode())
        ApplyLinLayout();
}

// A missing file is reported and its name cleared, so the start goes on with the default profile
// and later readers of the name do not meet the bad path again. An empty name goes straight to the
// default.
std::string CMonitorDlg::ChooseProfile()
{
    std::string& given = commandLine_.fileName;
    if (!given.empty() && !std::filesystem::exists(given)) {
        win::MessageBox(
            this,
            QStringLiteral("The profile file\n\n\"%1\"\n\ngiven on the command line does not exist.").arg(text(given)),
            QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONERROR);
        given.clear();
    }
    return given.empty() ? services_.profiles->MonitorIniPath() : given;
}

// The casts are unchecked, so BuildWindow must create each of these ids with exactly the widget
// type named here.
void CMonitorDlg::BindNetControls()
{
    NetControls::Widgets widgets;
    widgets.net = static_cast<DropDownComboBox*>(Control(ids::kNet));
    widgets.bitrate = static_cast<DropDownComboBox*>(Control(ids::kBitrate));
    widgets.bitrateLabel = static_cast<QLabel*>(Control(ids::kBitrateLabel));
    widgets.from = static_cast<QLineEdit*>(Control(ids::kIdFrom));
    widgets.to = static_cast<QLineEdit*>(Control(ids::kIdTo));
    widgets.range29 = static_cast<QCheckBox*>(Control(ids::kRange29Bit));
    widgets.add = static_cast<QAbstractButton*>(Control(ids::kAddRange));
    widgets.del = static_cast<QAbstractButton*>(Control(ids::kDeleteRange));
    widgets.clear = static_cast<QAbstractButton*>(Control(ids::kClearRange));
    widgets.ranges = static_cast<QListWidget*>(Control(ids::kIdRangeList));
    netControls_ = new NetControls(this, widgets, services_.net, *services_.netEnumeration,
                                   [this] { return services_.acquisition->IsRunning(); });
    // These callbacks read the dialog's members when called, so a later change of the profile
    // folder is seen without binding again.
    netControls_->profileFolder = [this] { return profileFolder_; };
    netControls_->bitrateTableChanged = [this] { services_.profiles->SetBitrateChangesUnsaved(true); };
    services_.profiles->SetUnsavedBitrateOwner(
        this, [this] { return StoreCurrentSettings(); }, [this] { return ProfileDialog(false); });
    new ComboFieldKeys(widgets.net, &field_keys::NetFieldAccepts);
    new ComboFieldKeys(widgets.bitrate, &field_keys::BitrateFieldAccepts);
    for (QAbstractButton* button : {widgets.add, widgets.del})
        connect(button, &QAbstractButton::clicked, this, &CMonitorDlg::RememberFieldRange);
    for (QLineEdit* field : {widgets.from, widgets.to})
        connect(field, &QLineEdit::textChanged, this, [this, field, range29 = widgets.range29] {
            // setText below fires textChanged again. The second pass finds nothing left to filter
            // and stops there, so the filter must leave its own output unchanged.
            const std::string kept = sendbar::FilterRangeField(field->text().toLatin1().toStdString(), view_.decimalIds,
                                                               range29->isChecked());
            if (field->text().toLatin1().toStdString() != kept)
                field->setText(QString::fromLatin1(kept.c_str()));
        });
}

// -1 stands for no option given. Any other value marks the priority as set by the command line,
// but further negative values change nothing else. Values above 2 are cut: 7 becomes 2.
void CMonitorDlg::ApplyCommandLinePriority()
{
    const std::int32_t priority = commandLine_.priority;
    if (priority == -1)
        return;
    settings_.prioritySetByCommandLine = true;
    if (priority < 0)
        return;
    settings_.priority = std::min(priority, 2);
    ApplyPriority(settings_.priority);
}

// Process class and GUI thread priority; the receive thread takes its own
// level when it starts.
void CMonitorDlg::ApplyPriority(std::int32_t priority)
{
    // Level 2 raises both the process class and the thread, level 1 only the thread, and any other
    // value puts both at normal.
    const bool high = priority == 2;
    const bool raised = priority == 1 || priority == 2;
    win::SetPriorityClass(high ? win::HIGH_PRIORITY_CLASS : win::NORMAL_PRIORITY_CLASS);
    win::SetThreadPriority(win::GetCurrentThreadId(),
                           raised ? win::THREAD_PRIORITY_ABOVE_NORMAL : win::THREAD_PRIORITY_NORMAL);
}

// If the size cannot be read, the wait box is skipped and the load is still tried. The box belongs
// to this function and goes away when it returns, after the load.
void CMonitorDlg::LoadSendListFile(const std::string& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    std::unique_ptr<CLoadingSendListDlg> wait;
    if (!error && size > kLargeSendList) {
        wait = std::make_unique<CLoadingSendListDlg>(this);
        wait->ShowNow();
    }
    services_.sendList->LoadFromCommandLine(path);
    sendListForm_->show();
}

void CMonitorDlg::ApplyToolTips(bool on)
{
    // Controls without a tip text are left alone. For the others an empty string removes the tip.
    for (const auto& [id, widget] : controls_)
        if (const char* tip = ControlToolTip(id))
            widget->setToolTip(on ? QString::fromLatin1(tip) : QString());
}

// The statistics panel is shown first in any case, so that hiding it starts from the shown state.
void CMonitorDlg::ApplyViewFlags(std::int32_t flags)
{
    ShowStatisticsPanel(true);
    ShowStatisticsPanel((flags & view_flags::kStatisticsShown) != 0);
    // LIN mode keeps the graph's flag without a graph.
    if (IsLinMode())
        view_.graphShown = (flags & view_flags::kGraphShown) != 0;
    else
        ShowGraph((flags & view_flags::kGraphShown) != 0);
    view_.fastScroll = (flags & view_flags::kFastScroll) != 0;
    // This flag is stored inverted. With flags of 0 the statistics panel, graph, fast scroll and
    // sent marks are off, but bus statistics in log files are on.
    view_.busStatisticsInLogFiles = (flags & view_flags::kBusStatisticsOff) == 0;
    view_.markFramesSent = (flags & view_flags::kMarkFramesSent) != 0;
}

// Changes the pane, the check box with its arrow, and the menu together, so they cannot drift
// apart when callers go through here.
void CMonitorDlg::ShowStatisticsPanel(bool show)
{
    view_.statisticsShown = show;
    if (show)
        splitter1_->ShowRightPane();
    else
        splitter1_->HideRightPane();
    auto* stats = static_cast<QCheckBox*>(Control(ids::kStats));
    stats->setChecked(show);
    stats->setText(show ? QStringLiteral("Stats >") : QStringLiteral("Stats <"));
    UpdateMenus();
}

// Flips the number base of identifiers and rewrites what is on screen to match. The old base is
// kept aside because the texts must be read in it before they are written in the new one.
void CMonitorDlg::OnToggleDecimalIds()
{
    const bool wasDecimal = view_.decimalIds;
    // Flipped before the fields are rewritten. Their textChanged handler filters by this value,
    // and "255" turned into "FF" would otherwise be judged by decimal rules.
    view_.decimalIds = !view_.decimalIds;
    sendBar_->ConvertIdBase(wasDecimal);
    // While the log view is shown, the range fields are left as they are.
    if (!services_.logFiles->IsShown())
        for (int id : {ids::kIdFrom, ids::kIdTo}) {
            auto* field = static_cast<QLineEdit*>(Control(id));
            field->setText(QString::fromLatin1(
                sendbar::ConvertIdentifierBase(field->text().toLatin1().toStdString(), wasDecimal).c_str()));
        }
    // The send list takes the opposite sense: true means hexadecimal.
    services_.sendList->SetHexDisplay(!view_.decimalIds);
    netControls_->SetDecimalIds(view_.decimalIds);
    ApplyCellOptions();
    statusPanes_[kIdBasePane]->setText(view_.decimalIds ? QStringLiteral(" DEC") : QStringLiteral(" HEX"));
    UpdateMenus();
}

// Only the first action that applies is taken.
void CMonitorDlg::PostCommandLineAction()
{
    const CMonitorCommandLineInfo& commandLine = commandLine_;
    // Queued files come before the rest, so with a start request as well the files are opened and
    // no acquisition is started.
    if (!commandLine.queuedFiles.empty())
        PostCommand(ids::kOpenLogFiles);
    else if (commandLine.trigger)
        PostCommand(ids::kCommandLineTrigger);
    else if (commandLine.log)
        PostCommand(ids::kCommandLineLogging);
    else if (commandLine.start)
        PostCommand(ids::kStart);
}

void CMonitorDlg::PostCommand(int id)
{
    // The zero timer delays the command to a later turn of the event loop, so a start-up action
    // does not run inside PostCommandLineAction itself. With the dialog as context, the call is
    // dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this, id] { OnCommand(id); });
}

void CMonitorDlg::OnCommand(int id)
{
    // A command posted earlier can still arrive once the exit has begun, and is dropped.
    if (exitStarted_)
        return;
    Acquisition& acquisition = *services_.acquisition;
    switch (id) {
    case ids::kOpenLogFiles:
        // A single queued send list is loaded as such; whatever OpenQueuedSendList declines is
        // treated as log files.
        if (!OpenQueuedSendList())
            OpenLogFiles();
        break;
    case ids::kCommandLineTrigger:
        StartLoggingFromCommandLine(true);
        break;
    case ids::kCommandLineLogging:
        StartLoggingFromCommandLine(false);
        break;
    case ids::kTrigger:
        TriggerAndLogging(false);
        break;
    case ids::kLog:
        InstantLogging(false);
        break;
    // Doubles as pause and resume while an acquisition is running.
    case ids::kStart:
        if (acquisition.IsRunning())
            acquisition.PauseResume();
        else
            acquisition.StartAcquisition();
        break;
    case ids::kClear:
        acquisition.ClearFrames();
        break;
    case ids::kStop:
        acquisition.StopAcquisition();
        break;
    default:
        break;
    }
    // Runs after any command, since most of them can change the running state or what the buttons
    // may do.
    UpdateRunControls();
}

void CMonitorDlg::PlaceWindow()
{
    const StoredPlacement& stored = windowState_.storedPlacement;
    StartPlacementInput input;
    input.geometryComplete = commandLine_.geometryComplete;
    input.geometry = commandLine_.geometry;
    input.stored = stored;
    // Gives the window its first size, on which the minimum and the start size are based. A first
    // size of 900 by 600 leads to a minimum of 820 by 300, unless the layout's own minimum is
    // larger.
    adjustSize();
    input.window = QRect(pos(), size());
    // The window cannot shrink below its first size less 80 pixels wide and
    // half as high.
    setMinimumSize(QSize(width() - kMinimumWidthLoss, height() / 2).expandedTo(minimumSizeHint()));
    const QScreen* primary = QGuiApplication::primaryScreen();
    input.primaryScreen = primary ? primary->geometry() : QRect();
    input.virtualScreen = primary ? primary->virtualGeometry() : QRect();
    // adjustSize stops at two thirds of the screen; a first start may take
    // all the width the controls ask for, up to the screen's.
    if (primary)
        input.window.setWidth(std::min(std::max(width(), sizeHint().width()), primary->availableGeometry().width()));
    input.screenCount = QGuiApplication::screens().size();
    const StartPlacement placement = ComputeStartPlacement(input);
    // The normal position and size are set even when the window starts maximized, so that
    // restoring it returns to them.
    move(placement.window.topLeft());
    resize(placement.window.size());
    if (placement.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// Needs both the remote option and a port; without either the server stays off and no message
// appears. On success the mark is added to title_ itself, and an empty title becomes "Lumora
// [REMOTE]".
void CMonitorDlg::StartRemoteControl()
{
    const CMonitorCommandLineInfo& commandLine = commandLine_;
    if (!commandLine.remote || commandLine.port == 0)
        return;
    if (services_.remote->Start(this, *this)) {
        title_ = (title_.empty() ? std::string("Lumora") : title_) + " [REMOTE]";
        setWindowTitle(text(title_));
    } else {
        win::MessageBox(this, QStringLiteral("Failed to start remoting!"), QStringLiteral("Lumora"), win::MB_OK);
    }
}

// Asks the driver for the bitrate in use and passes the answer to the net controls, status bar,
// title and sending side. Without an open transmit handle or the entry point for the query,
// everything stays as it was.
void CMonitorDlg::RefreshBitrateFromDriver()
{
    const net::OpenNetState& state = services_.net->session().State();
    const NetEntryPoints& vylan = services_.net->entryPoints();
    if (!state.txOpen || !vylan.canGetBaudrate)
        return;
    net::DriverBitrate bitrate;
    std::optional<BitrateSettingRecord> fdRecord;
    bitrate.read = vylan.canGetBaudrate(state.txHandle, &bitrate.word) == VYLAN_SUCCESS;
    // The top bit marks a register value, but the default word is excluded. Only register values
    // and the FD word need the further queries below; another word is shown from its own value.
    const bool registerValue = bitrate.word & 0x80000000 && bitrate.word != net::kDefaultBitrate;
    if (bitrate.read && (registerValue || bitrate.word == VYLAN_BAUD_FD)) {
        BitrateDetails details{};
        if (vylan.canIoctl(state.txHandle, VYLAN_IOCTL_GET_BITRATE_DETAILS, &details) == VYLAN_SUCCESS)
            bitrate.details = processing::FormatBitrateDetailsText(details, IsLinMode());
        BitrateSettingRecord record{};
        // The FD word carries no flags itself. Listen-only therefore comes from the extended
        // record, and stays unset if that query is not available or fails.
        if (bitrate.word == VYLAN_BAUD_FD && vylan.canGetBaudrateX &&
            vylan.canGetBaudrateX(state.txHandle, &record) == VYLAN_SUCCESS) {
            bitrate.fdListenOnly = record.flags & VYLAN_BITRATE_FLAG_LISTEN_ONLY;
            fdRecord = record;
        }
    }
    // Must be worked out before driverBitrateX_ is overwritten. The flags are compared only when
    // both records exist, as the first half already catches one appearing or vanishing.
    const bool darRecordChanged =
        fdRecord.has_value() != driverBitrateX_.has_value() || (fdRecord && fdRecord->flags != driverBitrateX_->flags);
    driverBitrateX_ = fdRecord;
    const net::DriverBitrateView view = net::ViewOfDriverBitrate(bitrate, services_.net->bitrateBox);
    netControls_->ShowDriverBitrate(view);
    driverBitrateWord_ = bitrate.read ? std::optional<std::uint32_t>(bitrate.word) : std::nullopt;
    ShowListenOnly(view.listenOnly);
    if (darRecordChanged)
        UpdateMenus();
    UpdateMainTitle();
    // Sending needs a bitrate that permits it and a running acquisition. The same answer goes to
    // the session, the Send button and the send list, so the three agree.
    const bool canSend = view.sendingAllowed && services_.acquisition->IsRunning();
    services_.net->session().AllowSending(canSend);
    Control(ids::kSend)->setEnabled(canSend);
    // The low 24 bits are passed on as the rate: 0x80004B00 gives 19200. This is done before the
    // list goes online.
    if (canSend && IsLinMode())
        services_.sendList->SetBitrate(static_cast<double>(bitrate.word & 0x00FFFFFF));
    services_.sendList->SetOnline(canSend);
}

// No value means that nothing is known from the driver, and is drawn like false. A step from no
// value to false still counts as a change and updates the menus.
void CMonitorDlg::ShowListenOnly(std::optional<bool> driverListenOnly)
{
    const bool changed = driverListenOnly != driverListenOnly_;
    driverListenOnly_ = driverListenOnly;
    statusBar_->setAutoFillBackground(driverListenOnly.value_or(false));
    statusBar_->setBackgroundRole(driverListenOnly.value_or(false) ? QPalette::ToolTipBase : QPalette::Window);
    if (changed)
        UpdateMenus();
}

// Can be called at any time. Button states are set on each call, while the block below runs only
// when the acquisition has started or stopped since the last call.
void CMonitorDlg::UpdateRunControls()
{
    const bool running = services_.acquisition->IsRunning();
    const bool logView = services_.logFiles->IsShown();
    Control(ids::kStart)->setEnabled(!running && !logView);
    Control(ids::kStop)->setEnabled(running && !logView);
    Control(ids::kTrigger)->setEnabled(!running && !logView);
    Control(ids::kLog)->setEnabled(!running && !logView);
    Control(ids::kClear)->setEnabled(!logView);
    Control(ids::kExit)->setEnabled(!sendListActive_);
    if (running != wasRunning_) {
        // Stored before the services are told, so that a nested call would not run the same change
        // twice.
        wasRunning_ = running;
        if (running)
            services_.statistics->SetOnline();
        else
            services_.statistics->SetOffline();
        // Comes before RefreshBitrateFromDriver, which may take the send list offline again when
        // the driver's bitrate does not allow sending.
        UpdateSendListOnline(running);
        if (logview::CBookmarkStore* bookmarks = Bookmarks())
            bookmarks->SetAcquisitionMode(running);
        if (running) {
            RefreshBitrateFromDriver();
        } else {
            // After a stop the driver's values no longer apply. They are forgotten, and the net
            // controls go back to showing their own model.
            driverBitrateWord_.reset();
            driverBitrateX_.reset();
            ShowListenOnly(std::nullopt);
            Control(ids::kSend)->setEnabled(false);
            netControls_->ShowModel();
        }
        titleValid_ = true;
        UpdateMainTitle();
        // The last frames of a run reach the list even when no more arrive.
        listRefresh_->OnFramesAvailable();
    }
    UpdateRunTimePane(running ? 0 : shownSeconds_);
    UpdateMenus();
}

// Returns true when the queue has been dealt with, false when the caller should open it as log
// files. It takes exactly one file, outside the log view, with the extension of the current mode
// in any letter case: "list.QRMSL" fits outside LIN mode, "list.linsl" does not.
bool CMonitorDlg::OpenQueuedSendList()
{
    std::vector<std::string>& queued = commandLine_.queuedFiles;
    if (services_.logFiles->IsShown() || queued.size() != 1)
        return false;
    std::string extension = std::filesystem::path(queued.front()).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != (IsLinMode() ? ".linsl" : ".qrmsl"))
        return false;
    // Copied because clearing the queue destroys the element.
    const std::string file = queued.front();
    queued.clear();
    std::string ignored;
    // If the question about the modified list returns false, nothing is loaded. The queue is
    // already empty and the result is still true, so the file is not tried as a log afterwards.
    if (services_.sendList->QuerySaveModified(ignored))
        LoadSendListFile(file);
    return true;
}

void CMonitorDlg::UpdateSendListOnline(bool online)
{
    SendListService& sendList = *services_.sendList;
    if (online) {
        const net::OpenNetState& state = services_.net->session().State();
        const bool lin = IsLinMode();
        // Bit 1 stands for scheduling, 2 for FD reception and 4 for frame DAR, and features count
        // only if their query was valid. Scheduling with frame DAR but no FD gives 5; in LIN mode
        // only the FD bit can be set.
        std::uint32_t bits = 0;
        if (!lin && state.ifStatusValid && (state.ifStatus.features & VYLAN_FEATURE_SCHEDULING))
            bits |= 1;
        if (state.rxFdMode)
            bits |= 2;
        if (!lin && state.ifInfoValid && (state.ifInfo.features & VYLAN_INFO_FEATURE_FRAME_DAR))
            bits |= 4;
        sendList.SetTimingOptions(bits, state.timestampFrequency);
        sendList.SetNet(state.netNumber);
        // Only a numeric word that holds no register value can be masked down to a rate; otherwise
        // the list keeps the rate it had.
        if (lin && (state.bitrateWord & VYLAN_BAUD_NUMERIC) && !(state.bitrateWord & VYLAN_BAUD_BTR))
            sendList.SetBitrate(static_cast<double>(state.bitrateWord & VYLAN_BAUD_MASK));
    }
    // Timing options, net and rate are set beforehand, so the list already has them when it goes
    // online. Going offline needs none of them.
    sendList.SetOnline(online);
}

void CMonitorDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Lets a test read the title without a screen.
    if (!titleReported_ && qEnvironmentVariableIsSet("LUMORA_REPORT_TITLE")) {
        // A window gets a show event each time it is shown again, so the flag keeps the title to
        // one report.
        titleReported_ = true;
        std::fprintf(stderr, "Lumora window title: %s\n", windowTitle().toUtf8().constData());
        std::fflush(stderr);
    }
}
