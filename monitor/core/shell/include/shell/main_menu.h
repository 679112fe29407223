#pragma once

#include <string>
#include <vector>

// The main window's menu bar without widgets: its popups and items, and the
// rules that enable, gray, check, rename or remove each item for a state of
// the window. The window evaluates them each time a popup opens and after
// every run-state change.
namespace menu {

// Command identifiers of the menu bar.
enum Command : int {
    kSaveFrames = 1013,
    kLoadProfile = 1028,
    kExit = 1029,
    kStoreSettings = 1032,
    kHelp = 32785,
    kAbout = 32774,
    kStartNewLumora = 32779,
    kStart = 32780,
    kLogging = 32781,
    kTriggerAndLogging = 32782,
    kConvertLogFiles = 32783,
    kAdvancedSettings = 32784,
    kStartDictora = 32791,
    kStaticView = 32793,
    kListenOnly = 32794,
    kSingleErrorDiagnostic = 32797,
    kSendListRun = 32798,
    kLoadSendList = 32803,
    kSaveSendList = 32804,
    kSendList = 32814,
    kFind = 32817,
    kFindNext = 32818,
    kOpenLogFiles = 32829,
    kGoTo = 32830,
    kShowStatistics = 32833,
    kSaveStatistics = 32834,
    kDecimalIds = 32836,
    kMarkFramesSent = 32837,
    kViewStaticView = 32838,
    kViewShowStatistics = 32839,
    kViewSendList = 32840,
    kGraph = 32852,
    kFastScroll = 32853,
    kAcceptance29Bit = 32855,
    kCanopen = 32857,
    kLogFileHeaders = 32858,
    kBusStatisticsInLogFiles = 32914,
    kShowSignalView = 32916,
    kResetSettingsAndView = 32930,
    kSaveProfile = 32932,
    kBookmarks = 32933,
    kNextBookmark = 32940,
    kPreviousBookmark = 32941,
    kToggleBookmark = 32942,
    kBitrateConfigurator = 32946,
    kEnableCustomEvents = 32953,
    kSaveBookmarkFrames = 32956,
    kDisableRetransmission = 32964,
    kStartNewLumoraLin = 32965,
};

// What the rules look at.
struct State {
    bool running = false;
    bool listBrowsable = true;
    bool staticView = false;
    bool logView = false;  // log-file viewer mode
    bool linMode = false;
    bool sendListActive = false;
    bool sendListShown = false;
    bool sendListCanRun = false;
    bool statisticsShown = false;
    bool statisticsActive = false;  // the statistics engine has the net open
    bool graphShown = false;
    bool signalViewAvailable = false;  // the interpreter plug-in offers details
    bool signalViewShown = false;
    bool markFramesSent = false;
    bool fastScroll = false;
    bool busStatisticsInLogFiles = true;
    bool decimalIds = false;
    bool remoteServerRunning = false;
    bool logViewHasFile = false;
    bool storeHasFrames = false;
    bool bookmarkFramesAvailable = false;
    bool helpAvailable = true;
    bool listenOnly = false;
    bool singleErrorDiagnostic = false;
    bool customEvents = false;
    bool darChecked = false;
};

struct Look {
    bool enabled = true;
    bool checked = false;
    bool shown = true;  // false: removed from its popup
    std::string text;  // empty: the item's own text
};
Look LookOf(int command, const State& state);

struct Item {
    int command = 0;  // 0: a separator
    const char* text = "";
    bool checkable = false;
};
struct Popup {
    const char* title;
    std::vector<Item> items;
};
// The menu bar's popups in order: File, CAN, Send, View, Search, Help.
const std::vector<Popup>& MenuBar();
enum PopupIndex { kFilePopup, kCanPopup, kSendPopup, kViewPopup, kSearchPopup, kHelpPopup };

// The title a popup shows, and whether it is there at all: the CAN popup
// is "LIN" in LIN mode; CAN and Send are gone in log-file viewer mode.
std::string PopupTitle(int popup, const State& state);
bool PopupShown(int popup, const State& state);

}  // namespace menu
