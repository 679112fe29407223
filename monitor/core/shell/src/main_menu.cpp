/*
 * Describes the main menu as data and works out how an entry looks in a given program state.
 * LookOf asks the file rules, then the CAN rules, then the remaining ones; the first two report
 * through a flag whether they know the command. MenuBar holds the fixed titles and their order,
 * while PopupTitle and PopupShown adapt whole popups to LIN mode and the log view. Apart from that
 * fixed table nothing is kept here, so the answers depend only on the State passed in.
 */
#include "shell/main_menu.h"

namespace menu {

namespace {

// Leaves the text and the shown flag at Look's defaults, so callers set those only where they
// differ.
Look enabledIf(bool enabled, bool checked = false)
{
    Look look;
    look.enabled = enabled;
    look.checked = checked;
    return look;
}

// Changes visibility alone. An entry removed in the log view still carries its enabled and checked
// values, which hold again once the view is left.
Look removedIn(bool removed, Look look)
{
    look.shown = !removed;
    return look;
}

// Shared by opening log files and showing their headers, so both are blocked by the same
// activities; the headers also need an opened file.
bool openLogFilesEnabled(const State& s)
{
    return !s.running && !s.sendListActive && !s.remoteServerRunning;
}

Look fileLook(int command, const State& s, bool& known)
{
    // Set up front so that only the default branch has to clear it. A case added to this switch is
    // then picked up by LookOf without further changes.
    known = true;
    switch (command) {
    case kStoreSettings:
    case kLoadProfile:
        return enabledIf(!s.logView);
    case kAdvancedSettings:
    case kExit:
        return enabledIf(!s.sendListActive);
    case kSaveFrames:
        return enabledIf(s.storeHasFrames && s.listBrowsable);
    case kSaveBookmarkFrames:
        return enabledIf(s.bookmarkFramesAvailable && s.listBrowsable);
    case kOpenLogFiles:
        return enabledIf(openLogFilesEnabled(s));
    case kLogFileHeaders:
        return enabledIf(openLogFilesEnabled(s) && s.logViewHasFile);
    // The check mark follows the setting even while the entry is disabled, for example in LIN
    // mode.
    case kBusStatisticsInLogFiles:
        return enabledIf(!s.running && !s.logView && !s.linMode, s.busStatisticsInLogFiles);
    default:
        known = false;
        return {};
    }
}

Look canLook(int command, const State& s, bool& known)
{
    known = true;
    switch (command) {
    case kBitrateConfigurator:
        return enabledIf(!s.running && !s.linMode);
    case kAcceptance29Bit:
    case kCanopen:
        return enabledIf(!s.linMode);
    case kShowStatistics:
        return enabledIf(!s.linMode, s.statisticsShown);
    case kSaveStatistics:
        return enabledIf(s.statisticsActive);
    // Only the text depends on the state here; the enabled flag keeps Look's default, so the same
    // entry serves to start and to stop.
    case kStart: {
        Look look;
        look.text = s.running ? "&Stop" : "&Start";
        return look;
    }
    case kLogging:
    case kTriggerAndLogging:
        return enabledIf(!s.running);
    case kStaticView:
        return enabledIf(!s.running, s.staticView);
    case kListenOnly:
        return enabledIf(!s.running && !s.linMode, s.listenOnly);
    case kDisableRetransmission:
        return enabledIf(!s.running && !s.linMode, s.darChecked);
    case kSingleErrorDiagnostic:
        return enabledIf(!s.linMode, s.singleErrorDiagnostic);
    case kEnableCustomEvents:
        return enabledIf(true, s.customEvents);
    default:
        known = false;
        return {};
    }
}

Look otherLook(int command, const State& s)
{
    switch (command) {
    case kSendList:
        return enabledIf(true, s.sendListShown);
    // Text and enabling follow two separate states. An active list that cannot run shows a
    // disabled "Stop".
    case kSendListRun: {
        Look look = enabledIf(s.sendListCanRun);
        look.text = s.sendListActive ? "Stop" : "Start";
        return look;
    }
    case kLoadSendList:
    case kSaveSendList:
        return enabledIf(!s.sendListActive);
    case kDecimalIds:
        return enabledIf(true, s.decimalIds);
    case kMarkFramesSent:
        return enabledIf(true, s.markFramesSent);
    // The View entries wrapped in removedIn disappear in the log view, as the CAN and Send popups
    // do in PopupShown. The signal view entry stays, and depends only on whether that view is
    // available.
    case kFastScroll:
        return removedIn(s.logView, enabledIf(true, s.fastScroll));
    case kViewSendList:
        return removedIn(s.logView, enabledIf(true, s.sendListShown));
    case kViewShowStatistics:
        return removedIn(s.logView, enabledIf(!s.linMode, s.statisticsShown));
    case kShowSignalView:
        return enabledIf(s.signalViewAvailable, s.signalViewShown);
    case kGraph:
        return removedIn(s.logView, enabledIf(!s.linMode, s.graphShown));
    case kViewStaticView:
        return removedIn(s.logView, enabledIf(!s.running, s.staticView));
    case kFind:
    case kBookmarks:
        return enabledIf(s.listBrowsable);
    case kHelp:
        return enabledIf(s.helpAvailable);
    // Commands without a rule, such as kGoTo or kAbout, end up here and get a default Look.
    default:
        return {};
    }
}

}  // namespace

Look LookOf(int command, const State& state)
{
    // The order matters only if a command stood in two tables: the first one that knows it would
    // win. kFind, for example, is refused twice and answered by otherLook.
    bool known = false;
    Look look = fileLook(command, state, known);
    if (known)
        return look;
    look = canLook(command, state, known);
    if (known)
        return look;
    return otherLook(command, state);
}

// The position of a popup in this table is its number in PopupTitle and PopupShown, so kCanPopup
// and kSendPopup must match the order. Items with command 0 divide groups. The trailing true
// stands on the entries whose Look takes a check state, and the two have to be kept in step. Text
// after a tab is the shortcut.
const std::vector<Popup>& MenuBar()
{
    static const std::vector<Popup> bar = {
        {"&File",
         {{kStoreSettings, "S&tore current settings"},
          {kLoadProfile, "&Load profile settings..."},
          {kSaveProfile, "Save profile settings..."},
          {kResetSettingsAndView, "Reset settings and view to default"},
          {0},
          {kAdvancedSettings, "A&dvanced settings..."},
          {0},
          {kSaveFrames, "Save frames..."},
          {kSaveBookmarkFrames, "Save bookmark frames..."},
          {kConvertLogFiles, "&Convert logfiles to text..."},
          {kOpenLogFiles, "&Open logfiles...\tCtrl+O"},
          {kLogFileHeaders, "Logfile Headers..."},
          {kBusStatisticsInLogFiles, "Enable bus statistics in logfiles", true},
          {0},
          {kStartNewLumora, "Start &new Lumora"},
          {kStartNewLumoraLin, "Start new Lumora/&LIN"},
          {kStartDictora, "Start Dictora"},
          {0},
          {kExit, "E&xit"}}},
        {"&CAN",
         {{kBitrateConfigurator, "Bitrate configurator..."},
          {kAcceptance29Bit, "Acceptance 29-Bit..."},
          {kCanopen, "CANopen..."},
          {0},
          {kShowStatistics, "Show statistics", true},
          {kSaveStatistics, "Save statistics..."},
          {0},
          {kStart, "&Start"},
          {kLogging, "&Logging..."},
          {kTriggerAndLogging, "&Trigger and logging..."},
          {kStaticView, "Static &view", true},
          {0},
          {kListenOnly, "Controller listen &only", true},
          {kDisableRetransmission, "Disable retransmission (DAR)...", true},
          {kSingleErrorDiagnostic, "Single error diagnostic", true},
          {kEnableCustomEvents, "Enable custom VYLAN events", true}}},
        {"&Send",
         {{kSendList, "Send l&ist", true},
          {kSendListRun, "Star&t"},
          {kLoadSendList, "&Load list..."},
          {kSaveSendList, "&Save list..."}}},
        {"&View",
         {{kDecimalIds, "IDs &decimal", true},
          {kMarkFramesSent, "&Mark frames sent", true},
          {kFastScroll, "Fast scroll", true},
          {0},
          {kViewSendList, "Send l&ist", true},
          {kViewShowStatistics, "Show statistics", true},
          {kShowSignalView, "Show signal view", true},
          {kGraph, "&Graph", true},
          {kViewStaticView, "Static &view", true}}},
        {"S&earch",
         {{kFind, "&Find\tCtrl+F"},
          {kGoTo, "&Go to\tCtrl+G"},
          {0},
          {kBookmarks, "Bookmarks\tAlt+F2"},
          {kToggleBookmark, "Toggle bookmark\tCtrl+F2"},
          {kNextBookmark, "Next bookmark\tF2"},
          {kPreviousBookmark, "Previous bookmark\tShift+F2"}}},
        {"&Help", {{kHelp, "&Lumora help"}, {kAbout, "&About"}}},
    };
    return bar;
}

// The number indexes MenuBar without a range check, so it must name an existing popup. Only the
// CAN popup changes its title, to "LIN".
std::string PopupTitle(int popup, const State& state)
{
    if (popup == kCanPopup && state.linMode)
        return "LIN";
    return MenuBar()[std::size_t(popup)].title;
}

bool PopupShown(int popup, const State& state)
{
    return !(state.logView && (popup == kCanPopup || popup == kSendPopup));
}

}  // namespace menu
