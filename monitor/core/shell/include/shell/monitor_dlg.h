#pragma once

#include "framelist/column_widths.h"
#include "framelist/frame_list.h"
#include "framelist/frame_row_cache.h"
#include "framelist/frame_sort_context.h"
#include "logview/find_frames.h"
#include "dialogs/advanced_settings.h"
#include "processing/bitrate_table.h"
#include "processing/trigger_settings.h"
#include "signal_view/signal_view_content.h"
#include "signal_view/static_signal_set.h"
#include "shell/main_menu.h"
#include "shell/recent_id_ranges.h"
#include "profiles/monitor_profile.h"
#include "shell/services/monitor_services.h"

#include <QDialog>
#include <QList>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CCaptureBuffer;
class CFindDlg;
class CGotoDlg;
class CMonitorCommandLineInfo;
namespace logview {
class CBookmarkDlg;
class CBookmarkStore;
struct SaveLogSettings;
}  // namespace logview
class LogViewerWindow;
struct MainWindowState;
class NetControls;
class QLabel;
class QMenu;
class QMenuBar;
class CBusLoadGraph;
class CMonitorStatusBar;
class CSplitterCtrl;
class SendBar;

// The monitor's whole user interface: one dialog, run modally as the main
// window. DoModal builds the window (OnInitDialog), executes the command
// line's action and runs until ExitApplication lets it end.
class CMonitorDlg : public QDialog, public RemoteCommandHandler {
    Q_OBJECT

public:
    // The command line and the window state are the application's; they
    // outlive the dialog, and the window state is read by OnInitDialog.
    CMonitorDlg(CMonitorCommandLineInfo& commandLine, const MainWindowState& windowState, MonitorServices services,
                QWidget* parent = nullptr);
    ~CMonitorDlg() override;

    void SetTitle(const std::string& title) { title_ = title; }
    const std::string& Title() const { return title_; }

    // Builds the window and runs it until it ends.
    int DoModal();
    // Builds the window, reads the profile and posts the command line's
    // action (the first half of DoModal).
    void OnInitDialog();

    // The exit sequence; true when the dialog may end.
    bool ExitApplication();

    // Files dropped on the window: profiles are loaded, anything else is
    // opened as log files, here or in a new monitor when this one is busy.
    void OnDropFiles(const std::vector<std::string>& files);

    // A control by its identifier (null for none).
    QWidget* Control(int id) const;

    // "&Open logfiles...": the queued files, else those the user picks.
    void OpenLogFiles();
    // "Logfile Headers...": the header texts of the opened log files.
    void OnLogFileHeaders();
    // The frames the list shows: the opened log files, else the capture buffer.
    CFrameStore* ShownStore();

    // "Save frames..." and "Save bookmark frames...": true when saved;
    // savedPath (in/out) proposes a name and receives the saved one.
    bool SaveFrames(bool bookmarksOnly, std::string* savedPath = nullptr);
    // "&Convert logfiles to text...".
    void ConvertLogFiles();
    // Bookmark commands: "*" and Ctrl+F2, F2 and Shift+F2, and the bookmark
    // window's commands.
    void ToggleBookmark(int row);
    void GoToBookmark(int row, bool forward);
    void ClearBookmarks();
    void LoadBookmarks();
    void SaveBookmarks();
    void OnBookmarksChanged();
    // "Bookmarks\tAlt+F2": the bookmark window, made on first use.
    void ShowBookmarks();
    // F3 ("FIND NEXT") and "&Toggle bookmarks" ("FIND BOOKMARKS") with the
    // criteria the Find dialog filled in; "&Go to".
    void FindNext(bool bookmarkAll);
    void GoTo(logview::GoToMode mode, std::uint64_t value);
    // "&Find" (Ctrl+F) opens the modeless Find dialog, "&Go to" (Ctrl+G) the
    // Go to dialog; both are kept for the rest of the run.
    void OnFind();
    void OnFindCommand(int command, bool noBookmarksWindow);
    void OnGoTo();
    logview::FindCriteria findCriteria_;
    bool findRestart_ = true;
    CFindDlg* findDlg_ = nullptr;
    CGotoDlg* gotoDlg_ = nullptr;
    // Profiles: every section read into the window (an empty path gives the
    // defaults) or the window written into a file.
    void ReadProfile(const std::string& path);
    bool WriteProfile(const std::string& path);
    // Stops acquisition and loads a profile file; with start, Start follows.
    bool LoadProfile(const std::string& path, const std::string& displayName, bool start);
    // "Reset settings and view to default".
    void ResetToDefaults();
    // "S&tore current settings": the monitor INI file.
    bool StoreCurrentSettings();
    // "&Load profile settings..." and "Save profile settings..."; a pending
    // profile (remote command, dropped file) is loaded without a dialog.
    bool ProfileDialog(bool load);

    // "&Logging..." and "&Trigger and logging...": with remote, no
    // question is asked and a failure leaves its reason in the remote error
    // text; otherwise the reason is shown.
    void InstantLogging(bool remote);
    void TriggerAndLogging(bool remote);
    // "A&dvanced settings...".
    void OnAdvancedSettings();

    // Remote commands, on the GUI thread.
    int OnRemoteCommand(int code, const std::string& text) override;
    std::string RemoteErrorText() const override { return remoteError_; }

    const processing::CTriggerSettings& TriggerSettings() const { return triggerSettings_; }
    const CAdvancedSettings& AdvancedSettings() const { return settings_; }

    // The view state kept in the registry value "f".
    struct ViewState {
        bool statisticsShown = true;
        bool graphShown = false;
        bool fastScroll = false;
        bool busStatisticsInLogFiles = false;
        bool markFramesSent = false;
        bool decimalIds = false;
    };
    const ViewState& viewState() const { return view_; }
    bool IsExitStarted() const { return exitStarted_; }
    bool IsSendListActive() const { return sendListActive_; }

    // The menu bar: every item's look for the present state, a command as
    // the menu would run it, and the items by command.
    void UpdateMenus();
    void OnMenuCommand(int command);
    QAction* MenuAction(int command) const { return menuActions_.at(command); }
    QMenuBar* menuBar() const { return menuBar_; }
    menu::State MenuState() const;
    // The ID filter's recent ranges and the "···" popup's commands; false
    // for a command that is not one of them.
    void AddRecentIdRange(const IdRange& range);
    bool OnRangeCommand(int command);
    const RecentIdRanges& recentRanges() const { return recentRanges_; }
    void SetSendListActive(bool active) { sendListActive_ = active; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class LogViewerWindow;

    void BuildWindow();
    QWidget* BuildTopRow();
    QWidget* BuildIdFilter();
    QWidget* BuildSendBar();
    void BuildPanes(QWidget* frameList);
    void CreatePanes();
    void ShowGraph(bool on);
    void OnDarSettings();
    void ConnectRetransmissionSetup();
    void ShowSignalView();
    QWidget* BuildSignalView();
    // The plug-in host's change handler and the signal view's selection timer.
    void ConnectPluginHandlers();
    // The active plug-in came, changed or went: status pane, signal view, menus.
    void OnPluginChanged();
    // A plug-in is being activated: the live frames and the opened logs go.
    void ClearFramesForPlugin();
    // The selected frames' details (at most 201) in the signal view.
    void RefreshSignalViewFromSelection();
    // "Add to signal view" / "Remove from signal view": the selected rows'
    // identifiers of the static view join or leave the signal view.
    void ChangeStaticSignalSet(bool add);
    void ChangeStaticSignalSet(bool add, const std::vector<signalview::StaticEntry>& chosen);
    // The signal view's popup in the static view: its messages leave the
    // set, or the frame list selects the first one's row.
    void RemoveSignalViewMessages(const QList<int>& messages);
    void SelectSignalViewMessageAbove(int message);
    // After a remove: of the messages asked to go, those still in the set
    // stay selected, the first one in sight, the signal view focused.
    void SelectSignalViewMessagesLeft(const std::vector<signalview::StaticEntry>& askedToGo);
    // The chosen identifiers' newest frames in the signal view; only those
    // that changed are asked again.
    void RefreshStaticSignalView();
    // Empties the set and takes its marks off the frame list.
    void ClearStaticSignalMarks();
    // A signal view that shows its hint gets the hint of the present view.
    void ShowSignalViewPlaceholder();
    // The live capture buffer, none while the log view is shown.
    CCaptureBuffer* ShownLiveCapture() const;
    // The profile's plug-in name and settings file before a profile is written at path.
    void TakePluginForProfile(const std::string& path);
    void BuildStatusBar();
    void ApplyToolTips(bool on);
    std::string ChooseProfile();
    void BindNetControls();
    void ApplyCommandLinePriority();
    void ApplyPriority(std::int32_t priority);
    void ApplyViewFlags(std::int32_t flags);
    void PostCommandLineAction();
    void PlaceWindow();
    void StartRemoteControl();
    void LoadSendListFile(const std::string& path);
    void ShowStatisticsPanel(bool show);
    void OnToggleDecimalIds();
    void PostCommand(int id);
    void OnCommand(int id);
    void OnExitCommand();
    std::int32_t ViewFlags() const;
    void SaveWindowPlacement();
    bool StopConversionsAsked();
    void DropQueuedFiles();
    void DropProfile(const std::string& path);
    void UpdateRunControls();
    // The send list follows the run: its net and timing, online or not.
    void UpdateSendListOnline(bool online);
    // "Open logfiles" with one queued send list loads it into the send list.
    bool OpenQueuedSendList();

    void ReadSendBar(const profiles::SendBarValues& send);
    // The profile's send-bar identifier in the present base.
    void ShowSendBarId();
    profiles::SendBarValues GatherSendBar() const;
    void ApplyColumnWidths(const profiles::ColumnWidths& widths);
    profiles::ColumnWidths PresentColumnWidths() const;
    bool ActivateProfilePlugin(const std::string& name);
    void ApplyProfileListSettings();
    void StartArmedRun(const processing::CTriggerSettings& armed, bool remote);
    void ReportLoggingFailure(bool remote, const std::string& reason, const char* caption);
    void StartLoggingFromCommandLine(bool withTrigger);

    // The frame list, the status line and the title.
    QWidget* SetUpFrameList();
    void ConnectFrameList();
    void ApplyCellOptions();
    void ConnectListSignals();
    void UpdateStatusLine();
    void UpdateElapsedTime();
    void UpdateRunTimePane(std::int64_t seconds);
    void UpdateMainTitle();
    void OnColumnClick(int column);
    void SortInNewInstance(CCaptureBuffer& capture, int column);
    void SortByColumn(int column);
    void OnHeaderContextMenu(const QPoint& position);
    void OnSelectionChanged();
    void ShowRowText(int row);
    void OnListContextMenu(const QPoint& position);
    // The Bitrate field while running: the rate the driver reports, and
    // what that rate allows: sending, and the listen-only look.
    void RefreshBitrateFromDriver();
    // The status bar's highlight and the check of "Controller listen only".
    void ShowListenOnly(std::optional<bool> driverListenOnly);
    void SendSelectedIds();
    void OnListCommand(int command);
    // Frames between the window and its send list.
    void ConnectSendListCommands();
    void CopyToSendBar(const CapturedFrame& frame);
    void AddSnapshotToSendList(bool atSelection);
    void AddSendBarFrameToSendList(const CMSG& msg);
    void EnableFrameIds(const std::vector<CapturedFrame>& frames, bool enable);
    void UpdateSendListSignalView();
    void ShowSendListFramesInSignalView(const std::vector<CapturedFrame>& frames,
                                        const std::vector<FrameTimeRecord>& times);
    void ApplyLogViewerLayout();
    logview::CBookmarkStore* Bookmarks();
    logview::SaveLogSettings SaveSettingsFor(const std::string& path);
    void SaveSelectedFrames();
    void SaveStatistics();
    void CopyFramesToClipboard();

    // The menus and their commands.
    void BuildMenuBar();
    void BindMenuCommands();
    std::set<QChar> ControlMnemonics() const;
    void OnPopupOpens(int popup);
    void OnRecentIdRanges();
    void RememberFieldRange();
    void ShowSendList(bool show);
    void OnToggleStaticView();
    void OnLoadProfile();
    void OnStartObjectViewer();
    void OnAcceptanceFilter();
    void OnResetSettingsAndView();
    void ApplyLinLayout();
    void StartInstanceHere();
    void OnToggleListenOnly();
    void OnToggleSingleErrorDiagnostic();
    void OnToggleCustomEvents();

    template <typename Widget>
    Widget* AddControl(int id, Widget* widget);

    CMonitorCommandLineInfo& commandLine_;
    const MainWindowState& windowState_;
    MonitorServices services_;
    std::map<int, QWidget*> controls_;
    processing::CTriggerSettings triggerSettings_;
    std::string title_;
    std::string sendListFile_;
    std::string pluginName_;
    std::string profilePath_;
    std::string pendingProfile_;
    std::string profileName_;
    std::string profileFolder_;
    std::string logFolder_;
    CAdvancedSettings settings_;
    ViewState view_;
    // Profile values the window keeps until their parts are built.
    bool detailsHide_ = false;
    processing::DarOptions dar_;
    std::optional<std::uint32_t> sendBarId_;
    std::string remoteError_;
    bool remoteCommandRunning_ = false;
    bool sendListActive_ = false;
    bool sendListCanRun_ = false;  // the send list's Start button is enabled
    bool exitStarted_ = false;
    bool titleReported_ = false;

    NetControls* netControls_ = nullptr;
    SendBar* sendBar_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    std::vector<QMenu*> popups_;
    std::map<int, QAction*> menuActions_;
    std::map<int, std::function<void()>> menuHandlers_;
    std::optional<bool> helpAvailable_;
    RecentIdRanges recentRanges_;
    CMonitorStatusBar* statusBar_ = nullptr;
    std::vector<QLabel*> statusPanes_;
    CSplitterCtrl* splitter0_ = nullptr;  // send list below the rest
    CSplitterCtrl* splitter1_ = nullptr;  // frame list | statistics
    CSplitterCtrl* splitter2_ = nullptr;  // splitter 1 above the signal view
    QWidget* frameListPane_ = nullptr;
    QWidget* signalView_ = nullptr;
    bool sendListShown_ = false;
    QWidget* graphPlaceholder_ = nullptr;
    CBusLoadGraph* graph_ = nullptr;
    signalview::SignalViewContent signalContent_;
    bool signalViewShown_ = false;
    bool signalViewAvailable_ = false;  // the active plug-in details frames
    QTimer signalViewTimer_;  // the selection's details, 100 ms after it changed
    // The static view's identifiers in the signal view, the frame numbers
    // last shown of them, and whether the next update refills the view.
    signalview::StaticSignalSet staticSignals_;
    std::vector<std::uint32_t> staticShownNumbers_;
    bool staticRefill_ = true;
    QTimer staticSignalTimer_;  // their details, 30 ms after a list refresh
    QWidget* statisticsView_ = nullptr;
    QWidget* sendListForm_ = nullptr;

    framelist::CFrameRowCache rowCache_;
    framelist::CColumnWidths columnWidths_;
    framelist::FrameListModel* listModel_ = nullptr;
    framelist::CFrameListCtrl* frameList_ = nullptr;
    framelist::FrameListRefresh* listRefresh_ = nullptr;
    framelist::CMonitorSortContext sortContext_;
    int sortColumn_ = -1;
    bool sortDescending_ = false;
    QTimer statusTimer_;  // the status line, every 100 ms
    QTimer elapsedTimer_;  // the run-time pane, every 200 ms
    std::int64_t shownSeconds_ = -1;
    bool titleValid_ = false;
    std::optional<std::uint32_t> driverBitrateWord_;  // read by RefreshBitrateFromDriver during a run
    // The CAN FD record read with it: the retransmission check follows it.
    std::optional<BitrateSettingRecord> driverBitrateX_;
    std::optional<bool> driverListenOnly_;  // the net's listen-only state during a run
    bool wasRunning_ = false;
    int fillTicks_ = 0;
    std::string shownFill_;
    std::vector<CapturedFrame> selectionFrames_;  // snapshot taken when the popup opened
    std::vector<FrameTimeRecord> selectionTimes_;
    std::unique_ptr<LogViewerWindow> logViewerWindow_;
    logview::CBookmarkDlg* bookmarkDlg_ = nullptr;
};
