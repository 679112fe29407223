// The main window's menu bar, its commands and the recent ID ranges.
#include "acquisition/statistics_engine.h"
#include "controller_options/dar_options.h"
#include "dialogs/about_dlg.h"
#include "core/capture_buffer.h"
#include "logview/log_file_viewer.h"
#include "dialogs/acceptance_filter_dlg.h"
#include "net/id_enables.h"
#include "shell/about_facts.h"
#include "shell/control_ids.h"
#include "shell/help_file.h"
#include "shell/lin_mode.h"
#include "shell/main_menu.h"
#include "shell/monitor_dlg.h"
#include "shell/net_controls.h"
#include "shell/new_instance.h"
#include "shell/recent_id_ranges.h"
#include "shell/send_bar.h"
#include "signal_view/signal_view.h"
#include "widgets/splitter_ctrl.h"
#include "win/messagebox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <set>

namespace {

// Height given to the send list's pane when it is opened or reset. Positions count from the top,
// so it is subtracted from the splitter's height: 600 gives 510.
constexpr int kSendListPaneHeight = 90;
constexpr const char* kObjectViewer = "Dictora";

QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

// The letter after a single "&", or none.
QChar mnemonic(const QString& text)
{
    // The loop ends one character early so that text[i + 1] exists; an "&" at the very end is
    // therefore no mnemonic.
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        // A doubled "&" stands for a literal one, and both are skipped: "A && &B" yields 'b'.
        // Without the extra step the second "&" would be taken as a marker. The result is in lower
        // case, so menu titles and controls compare regardless of case.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

// Shortcuts are bound to commands, not to menu positions, so moving an item in the menu table
// keeps its key. A command not listed gets an empty sequence, which means no shortcut.
QKeySequence acceleratorOf(int command)
{
    switch (command) {
    case menu::kFind:
        return QKeySequence(QStringLiteral("Ctrl+F"));
    case menu::kGoTo:
        return QKeySequence(QStringLiteral("Ctrl+G"));
    case menu::kOpenLogFiles:
        return QKeySequence(QStringLiteral("Ctrl+O"));
    case menu::kBookmarks:
        return QKeySequence(QStringLiteral("Alt+F2"));
    case menu::kToggleBookmark:
        return QKeySequence(QStringLiteral("Ctrl+F2"));
    case menu::kNextBookmark:
        return QKeySequence(QStringLiteral("F2"));
    case menu::kPreviousBookmark:
        return QKeySequence(QStringLiteral("Shift+F2"));
    case menu::kFindNext:
        return QKeySequence(QStringLiteral("F3"));
    default:
        return {};
    }
}

}  // namespace

// The letters the window's own controls take with Alt; a menu title with
// the same letter gives it up, so that the control keeps the key.
std::set<QChar> CMonitorDlg::ControlMnemonics() const
{
    std::set<QChar> letters;
    // Only buttons and labels with a buddy count, because Qt passes a label's Alt key on to its
    // buddy and a label without one has no use for it. Other widgets leave the text empty, which
    // gives a null letter that is not inserted.
    for (const auto& [id, widget] : controls_) {
        QString text;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
        else if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->buddy())
            text = label->text();
        if (const QChar letter = mnemonic(text); !letter.isNull())
            letters.insert(letter);
    }
    return letters;
}

// Creates menus and actions from the menu table. The window's controls must exist before this,
// since their letters decide which titles lose theirs.
void CMonitorDlg::BuildMenuBar()
{
    const std::set<QChar> taken = ControlMnemonics();
    int index = 0;
    for (const menu::Popup& popup : menu::MenuBar()) {
        QString title = latin1(popup.title);
        // Removing the "&" leaves the title readable but without an Alt key. A title without a
        // mnemonic gives a null letter, which is never in the set.
        if (taken.count(mnemonic(title)))
            title.remove('&');
        QMenu* popupMenu = menuBar_->addMenu(title);
        // The position in popups_ equals the position in the menu table. OnPopupOpens and
        // UpdateMenus address the popups by this number, so no popup may be left out here.
        popups_.push_back(popupMenu);
        for (const menu::Item& item : popup.items) {
            // Command 0 marks a separator; it gets no action and no entry in menuActions_.
            if (item.command == 0) {
                popupMenu->addSeparator();
                continue;
            }
            QAction* action = popupMenu->addAction(latin1(item.text));
            action->setCheckable(item.checkable);
            action->setShortcut(acceleratorOf(item.command));
            action->setShortcutContext(Qt::WindowShortcut);
            // The lambda runs long after the loop has ended, so it captures a copy of the number
            // instead of a reference to the item.
            const int command = item.command;
            connect(action, &QAction::triggered, this, [this, command] { OnMenuCommand(command); });
            // There is one action per command. If two items shared a number, only the later one
            // would be kept here and updated, which is why items that appear in two menus have a
            // second command number.
            menuActions_[command] = action;
        }
        connect(popupMenu, &QMenu::aboutToShow, this, [this, index] { OnPopupOpens(index); });
        ++index;
    }
    // The handlers must be bound before the first update, because UpdateMenus disables an action
    // whose command has no handler.
    BindMenuCommands();
    UpdateMenus();
}

void CMonitorDlg::BindMenuCommands()
{
    auto& on = menuHandlers_;
    on[menu::kExit] = [this] { OnExitCommand(); };
    // One command both starts and stops; which it does is decided when it is chosen, not when it
    // is bound.
    on[menu::kStart] = [this] {
        Acquisition& acquisition = *services_.acquisition;
        if (acquisition.IsRunning())
            acquisition.StopAcquisition();
        else
            acquisition.StartAcquisition();
    };
    on[menu::kLoadProfile] = [this] { OnLoadProfile(); };
    on[menu::kSaveProfile] = [this] { ProfileDialog(false); };
    on[menu::kStoreSettings] = [this] { StoreCurrentSettings(); };
    on[menu::kLogging] = [this] { InstantLogging(false); };
    on[menu::kTriggerAndLogging] = [this] { TriggerAndLogging(false); };
    on[menu::kAdvancedSettings] = [this] { OnAdvancedSettings(); };
    on[menu::kResetSettingsAndView] = [this] { OnResetSettingsAndView(); };
    on[menu::kOpenLogFiles] = [this] { OpenLogFiles(); };
    on[menu::kLogFileHeaders] = [this] { OnLogFileHeaders(); };
    on[menu::kSaveFrames] = [this] { SaveFrames(false); };
    on[menu::kSaveBookmarkFrames] = [this] { SaveFrames(true); };
    on[menu::kConvertLogFiles] = [this] { ConvertLogFiles(); };
    on[menu::kSaveStatistics] = [this] { SaveStatistics(); };
    on[menu::kFindNext] = [this] { FindNext(false); };
    on[menu::kFind] = [this] { OnFind(); };
    on[menu::kGoTo] = [this] { OnGoTo(); };
    // The row is read when the command runs. Without a current item Qt gives an invalid index,
    // whose row is -1.
    on[menu::kToggleBookmark] = [this] { ToggleBookmark(frameList_->currentIndex().row()); };
    on[menu::kNextBookmark] = [this] { GoToBookmark(frameList_->currentIndex().row(), true); };
    on[menu::kPreviousBookmark] = [this] { GoToBookmark(frameList_->currentIndex().row(), false); };
    on[menu::kBookmarks] = [this] { ShowBookmarks(); };
    on[menu::kBusStatisticsInLogFiles] = [this] { view_.busStatisticsInLogFiles = !view_.busStatisticsInLogFiles; };
    on[menu::kStartNewLumora] = [this] { services_.instances->StartNewInstance(this, 1, {}); };
    on[menu::kStartNewLumoraLin] = [this] { services_.instances->StartNewInstance(this, 2, {}); };
    on[menu::kStartDictora] = [this] { OnStartObjectViewer(); };
    on[menu::kBitrateConfigurator] = [this] { netControls_->OnBitrateConfigurator(); };
    on[menu::kCanopen] = [this] { netControls_->OnCanopenIds(); };
    on[menu::kAcceptance29Bit] = [this] { OnAcceptanceFilter(); };
    on[menu::kShowStatistics] = [this] { ShowStatisticsPanel(!view_.statisticsShown); };
    // The second menu entry gets a copy of the handler. The copy must come after the original has
    // been assigned; placed above it, it would copy an empty handler. The same holds for the
    // static view and the send list.
    on[menu::kViewShowStatistics] = on[menu::kShowStatistics];
    on[menu::kStaticView] = [this] { OnToggleStaticView(); };
    on[menu::kViewStaticView] = on[menu::kStaticView];
    on[menu::kListenOnly] = [this] { OnToggleListenOnly(); };
    on[menu::kSingleErrorDiagnostic] = [this] { OnToggleSingleErrorDiagnostic(); };
    on[menu::kEnableCustomEvents] = [this] { OnToggleCustomEvents(); };
    on[menu::kSendList] = [this] { ShowSendList(!sendListShown_); };
    on[menu::kViewSendList] = on[menu::kSendList];
    on[menu::kSendListRun] = [this] { services_.sendList->ToggleStart(); };
    on[menu::kLoadSendList] = [this] { services_.sendList->OnOpen(); };
    on[menu::kSaveSendList] = [this] { services_.sendList->Save(); };
    on[menu::kDecimalIds] = [this] { OnToggleDecimalIds(); };
    // The option lives in view_, and the list has its own copy for drawing. Both must change
    // together, as they do in OnResetSettingsAndView, before the cell options are applied.
    on[menu::kMarkFramesSent] = [this] {
        view_.markFramesSent = !view_.markFramesSent;
        frameList_->markFramesSent = view_.markFramesSent;
        ApplyCellOptions();
    };
    // listRefresh_ keeps a copy of this flag too, so a change to view_ alone would not reach the
    // scrolling.
    on[menu::kFastScroll] = [this] {
        view_.fastScroll = !view_.fastScroll;
        listRefresh_->fastScroll = view_.fastScroll;
    };
    on[menu::kShowSignalView] = [this] { ShowSignalView(); };
    on[menu::kGraph] = [this] { ShowGraph(!view_.graphShown); };
    on[menu::kDisableRetransmission] = [this] { OnDarSettings(); };
    on[menu::kAbout] = [this] {
        CAboutDlg(GatherAboutFacts(*services_.net, services_.acquisition->Statistics(), *services_.plugins,
                                   services_.logFiles->IsShown()),
                  this)
            .exec();
    };
    on[menu::kHelp] = [this] {
        ShowHelp(this, false, ProgramSearchFolders(), [](const QUrl& url) { return QDesktopServices::openUrl(url); });
    };
}

// A copy in the present mode, placed after the window unless it is minimized.
void CMonitorDlg::StartInstanceHere()
{
    // Without a window to go by, as when this one is minimized, a null pointer is passed and the
    // new window is not placed after it.
    services_.instances->StartNewInstance(isMinimized() ? nullptr : this, 0, {});
}

// The filter keeps code and mask (the profile's "device" keys come from it)
// and applies them at once while a net is open.
void CMonitorDlg::OnAcceptanceFilter()
{
    CAcceptanceFilter& filter = services_.net->filter();
    // The dialog edits copies, so a cancel leaves the filter as it was. Code and mask are then set
    // in one call, so the filter is not given a new code with an old mask.
    std::uint32_t code = filter.Code();
    std::uint32_t mask = filter.Mask();
    if (!ShowAcceptanceFilterDialog(this, code, mask))
        return;
    filter.SetMask(code, mask);
    netControls_->RefreshIdFilterList();
}

// Every menu action ends up here. Commands are dropped once the exit has begun, and unknown
// numbers are ignored. The run controls are updated after each handler, so the handlers need not
// do it themselves.
void CMonitorDlg::OnMenuCommand(int command)
{
    const auto handler = menuHandlers_.find(command);
    if (exitStarted_ || handler == menuHandlers_.end())
        return;
    handler->second();
    UpdateRunControls();
}

// Collects what the menu rules depend on into one plain record, so that the rules in menu::LookOf
// need no access to the window. A new rule that depends on more state needs its value filled in
// here.
menu::State CMonitorDlg::MenuState() const
{
    const Acquisition& acquisition = *services_.acquisition;
    menu::State state;
    state.running = acquisition.IsRunning();
    // The list can be browsed when nothing runs, and also during an acquisition that is paused.
    state.listBrowsable = !state.running || acquisition.Status().paused;
    CCaptureBuffer* capture = services_.acquisition->Capture();
    state.staticView = capture && capture->IsStaticView();
    state.logView = services_.logFiles->IsShown();
    state.linMode = IsLinMode();
    state.sendListActive = sendListActive_;
    state.sendListShown = sendListShown_;
    state.sendListCanRun = sendListCanRun_;
    state.statisticsShown = view_.statisticsShown;
    state.graphShown = view_.graphShown;
    state.signalViewShown = signalViewShown_;
    state.signalViewAvailable = signalViewAvailable_;
    state.markFramesSent = view_.markFramesSent;
    state.fastScroll = view_.fastScroll;
    state.busStatisticsInLogFiles = view_.busStatisticsInLogFiles;
    state.decimalIds = view_.decimalIds;
    state.remoteServerRunning = services_.remote->IsRunning();
    state.storeHasFrames = acquisition.HasFrames();
    const CStatisticsEngine* statistics = services_.acquisition->Statistics();
    state.statisticsActive = statistics && statistics->Online();
    if (logview::CLogFileViewer* viewer = services_.logFiles->Viewer()) {
        // Counts the bookmarks of the viewer's store even while the log view is hidden, since that
        // same store then serves the live frames.
        state.bookmarkFramesAvailable = viewer->Bookmarks().GetBookmarkCount() > 0;
        // With a log file on screen, storeHasFrames is replaced: it held the answer for the live
        // acquisition, while the commands act on the frames shown.
        if (viewer->IsShown() && viewer->Store()) {
            state.storeHasFrames = viewer->Store()->GetCount() > 0;
            state.logViewHasFile = true;
        }
    }
    // Until the Help menu has been opened for the first time nobody has looked for the help file;
    // it counts as present until then.
    state.helpAvailable = helpAvailable_.value_or(true);
    const net::NetSessionOptions& options = services_.net->session().Options();
    // While running the check shows what the net does, else the user's choice.
    state.listenOnly = driverListenOnly_.value_or(options.listenOnly);
    state.singleErrorDiagnostic = options.singleErrorEvents;
    state.customEvents = options.customEvents;
    const net::OpenNetState& open = services_.net->session().State();
    // The record the net reported last, else the one it was opened with.
    const BitrateSettingRecord* record = driverBitrateX_ ? &*driverBitrateX_ : &open.bitrateX;
    // The bit rate record is passed only while running and is null otherwise. Without an open
    // transmit handle VYLAN_NO_HANDLE takes its place, so a leftover handle value is not used.
    state.darChecked = DarChecked(
        services_.net->entryPoints(),
        {state.linMode, state.running, state.running ? record : nullptr, open.txOpen ? open.txHandle : VYLAN_NO_HANDLE},
        dar_);
    return state;
}

// Items whose command has no handler in this build are grayed.
void CMonitorDlg::UpdateMenus()
{
    // The state is read once and used for all items, so the menus agree with each other.
    const menu::State state = MenuState();
    for (const auto& [command, action] : menuActions_) {
        const menu::Look look = menu::LookOf(command, state);
        // Both conditions must hold: the rules allow the item in this state, and a handler is
        // bound to its command.
        action->setEnabled(look.enabled && menuHandlers_.count(command));
        action->setChecked(look.checked);
        action->setVisible(look.shown);
        // An empty text leaves the present one standing. A rule that changes an item's text must
        // therefore also supply the text for the way back.
        if (!look.text.empty())
            action->setText(latin1(look.text));
    }
    for (int popup = 0; popup < int(popups_.size()); ++popup) {
        popups_[std::size_t(popup)]->menuAction()->setVisible(menu::PopupShown(popup, state));
        if (popup == menu::kCanPopup)
            popups_[std::size_t(popup)]->setTitle(latin1(menu::PopupTitle(popup, state)));
    }
}

void CMonitorDlg::OnPopupOpens(int popup)
{
    // Looks for the help only when its menu is first opened, then keeps the answer for the rest of
    // the run. The true argument and the missing opener make this a mere query; the Help command
    // itself passes false and a function that opens the address.
    if (popup == menu::kHelpPopup && !helpAvailable_)
        helpAvailable_ = ShowHelp(this, true, ProgramSearchFolders(), nullptr);
    UpdateMenus();
}

void CMonitorDlg::AddRecentIdRange(const IdRange& range)
{
    recentRanges_.Add(range);
}

void CMonitorDlg::OnRecentIdRanges()
{
    QMenu popup(this);
    const bool decimal = view_.decimalIds;
    // The entries are numbered upwards from kFirstCommand in list order, so the third one gets
    // kFirstCommand + 2. ForCommand finds the range by this number, so the order must not change
    // while the menu is open.
    int command = RecentIdRanges::kFirstCommand;
    for (const IdRange& range : recentRanges_.entries())
        popup.addAction(latin1(RecentRangeText(range, decimal)))->setData(command++);
    popup.addSeparator();
    // LIN has a single "all" entry and reuses the 11-bit command number; OnRangeCommand passes the
    // mode along so that the right range is found for it.
    if (IsLinMode()) {
        popup.addAction(QStringLiteral("All LIN IDs"))->setData(RecentIdRanges::kAll11BitCommand);
    } else {
        popup.addAction(QStringLiteral("All 11-Bit IDs"))->setData(RecentIdRanges::kAll11BitCommand);
        popup.addAction(QStringLiteral("All 29-Bit IDs"))->setData(RecentIdRanges::kAll29BitCommand);
    }
    QWidget* button = Control(ids::kRecentRanges);
    // exec() returns null when the menu is closed without a choice, and the fields then stay as
    // they are.
    if (QAction* chosen = popup.exec(button->mapToGlobal(QPoint(0, 0))))
        OnRangeCommand(chosen->data().toInt());
}

// The result tells whether the number belongs to the range commands at all, not whether the fields
// were filled. A range command without an entry behind it thus returns true and changes nothing.
bool CMonitorDlg::OnRangeCommand(int command)
{
    if (!RecentIdRanges::IsRangeCommand(command))
        return false;
    const auto range = recentRanges_.ForCommand(command, IsLinMode());
    if (!range)
        return true;
    // Control() returns a general widget, and the static casts here check nothing. These three ids
    // must stay a check box and two line edits.
    static_cast<QCheckBox*>(Control(ids::kRange29Bit))->setChecked(range->is29 != 0);
    static_cast<QLineEdit*>(Control(ids::kIdFrom))->setText(latin1(RangeFieldText(range->from, view_.decimalIds)));
    static_cast<QLineEdit*>(Control(ids::kIdTo))->setText(latin1(RangeFieldText(range->to, view_.decimalIds)));
    return true;
}

// "&Add >" and "< &Del" remember the range of the fields.
void CMonitorDlg::RememberFieldRange()
{
    // The fields are read with the same decimal setting that OnRangeCommand writes them with. If
    // the two differed, a remembered range would come back with other IDs.
    const auto typed =
        net::ReadIdRangeFields({static_cast<QLineEdit*>(Control(ids::kIdFrom))->text().toStdString(),
                                static_cast<QLineEdit*>(Control(ids::kIdTo))->text().toStdString(),
                                static_cast<QCheckBox*>(Control(ids::kRange29Bit))->isChecked(), view_.decimalIds},
                               IsLinMode());
    IdRange range;
    range.from = typed.first;
    range.to = typed.last;
    range.is29 = typed.is29;
    AddRecentIdRange(range);
}

// The send list's splitter position is the top edge of its pane.
void CMonitorDlg::ShowSendList(bool show)
{
    // With a height of 600, hiding moves the edge to 600, leaving no room for the pane. Showing
    // moves it to 510, but only from a position below that: a pane whose edge is at 400 is already
    // larger and keeps its size.
    const int height = splitter0_->height();
    if (!show)
        splitter0_->SetSplitPosition(height);
    else if (splitter0_->GetSplitPosition() > height - kSendListPaneHeight)
        splitter0_->SetSplitPosition(height - kSendListPaneHeight);
    UpdateMenus();
}

void CMonitorDlg::OnToggleStaticView()
{
    CCaptureBuffer* capture = services_.acquisition->Capture();
    if (!capture)
        return;
    // The marks belong to the view being left, so they go before the capture switches over.
    ClearStaticSignalMarks();
    capture->SetStaticView(!capture->IsStaticView());
    // The signal view takes its mode from the capture after the switch, so the two cannot drift
    // apart.
    static_cast<CSignalView*>(signalView_)->SetStaticView(capture->IsStaticView());
    ShowSignalViewPlaceholder();
    UpdateSendListSignalView();
    // The same row number can show another frame after the switch. The cached rows are therefore
    // refreshed before the list is told to update.
    rowCache_.Refresh();
    listRefresh_->OnFramesAvailable();
}

void CMonitorDlg::OnLoadProfile()
{
    ProfileDialog(true);
}

// The object viewer is looked for beside the program, then on PATH only.
void CMonitorDlg::OnStartObjectViewer()
{
    const std::string viewer = FindProgram(kObjectViewer, ProgramSearchFolders());
    // StartProgram runs only if a path was found. A program that was found but did not start gives
    // the same message.
    if (viewer.empty() || !StartProgram(viewer, {}))
        win::MessageBox(this, QStringLiteral("Could not find the Dictora application."), QStringLiteral("Lumora"),
                        win::MB_OK);
}

// Asks everything first and changes things afterwards: each of the three questions can still end
// the command with the view and settings untouched. New steps that change something belong below
// the last question.
void CMonitorDlg::OnResetSettingsAndView()
{
    if (win::MessageBox(this, QStringLiteral("Reset settings and view to default?"), QStringLiteral("Lumora"),
                        win::MB_YESNO | win::MB_ICONQUESTION) != win::IDYES)
        return;
    std::string sendListPath;
    if (!services_.sendList->QuerySaveModified(sendListPath))
        return;
    // The reset replaces the user's bit rates: they are offered for saving first.
    const bool logView = services_.logFiles->IsShown();
    ProfileStore& profiles = *services_.profiles;
    // The flag is raised only to make the question appear, so its former value is kept and put
    // back if the user cancels.
    const bool unsaved = profiles.BitrateChangesUnsaved();
    if (!logView && !services_.net->bitrateTable.empty())
        profiles.SetBitrateChangesUnsaved(true);
    if (!profiles.AskUnsavedBitrateChanges(false)) {
        profiles.SetBitrateChangesUnsaved(unsaved);
        return;
    }
    // In the log view only the view flags change, without moving any panes. In LIN mode neither
    // branch runs, so statistics and graph stay as they are.
    if (logView) {
        view_.statisticsShown = false;
        view_.graphShown = false;
        view_.busStatisticsInLogFiles = true;
    } else if (!IsLinMode()) {
        // The panel is shown for the moment in which its width is set, then hidden again. With a
        // width of 1000 and a minimum right width of 200, the split goes to 800.
        ShowStatisticsPanel(true);
        splitter1_->SetSplitPosition(splitter1_->width() - splitter1_->m_nMinRightWidth);
        ShowStatisticsPanel(false);
        ShowGraph(true);
        view_.busStatisticsInLogFiles = true;
    }
    view_.fastScroll = false;
    listRefresh_->fastScroll = false;
    view_.markFramesSent = false;
    frameList_->markFramesSent = false;
    // The handler flips the setting, so it may be called only when decimal is on; otherwise it
    // would switch decimal on instead of resetting it.
    if (view_.decimalIds)
        OnToggleDecimalIds();
    ApplyCellOptions();
    // From the log view only the view is reset; the settings themselves, and what is stored of
    // them, are left alone.
    if (logView)
        return;
    ResetToDefaults();
    // Stored after the defaults are in place; the other way round, the old settings would be
    // written.
    StoreCurrentSettings();
    splitter0_->SetSplitPosition(splitter0_->height() - kSendListPaneHeight);
    UpdateMenus();
}

// LIN mode, once at start: the CAN-only parts go; the menus follow by their
// rules.
void CMonitorDlg::ApplyLinLayout()
{
    Control(ids::kCommanderPullUp)->show();
    auto* stats = static_cast<QCheckBox*>(Control(ids::kStats));
    // Unchecked as well as disabled, because a disabled box keeps its check mark and the user
    // could no longer remove it.
    stats->setChecked(false);
    stats->setEnabled(false);
    Control(ids::kRange29Bit)->hide();
    sendBar_->ApplyLinLayout();
    ShowStatisticsPanel(false);
    UpdateMenus();
}
