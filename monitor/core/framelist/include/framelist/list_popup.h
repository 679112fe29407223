#pragma once

// The frame list's context menu "ListPopup", adjusted to the selection and
// the window's state, and the column header's menu "PopupSortAs". Actions
// carry their command id as data.

#include <QMenu>

namespace framelist {

namespace list_commands {
constexpr int kToggleBookmark = 32936;
constexpr int kNextBookmark = 32944;
constexpr int kPreviousBookmark = 32945;
constexpr int kBookmarks = 32943;
constexpr int kCopyToClipboard = 32846;
constexpr int kSaveSelectedFrames = 32851;
constexpr int kCopyToSendBar = 32789;
constexpr int kAddToSendList = 32815;
constexpr int kInsertSendList = 32848;
constexpr int kSendSelectedIds = 32790;
constexpr int kClearTimeout = 32827;
constexpr int kClearAllTimeouts = 32828;
constexpr int kEnableSelectedIds = 32908;
constexpr int kDisableSelectedIds = 32909;
constexpr int kAddToSignalView = 32917;
constexpr int kRemoveFromSignalView = 32918;
}  // namespace list_commands

struct ListPopupState {
    int selectedRows = 0;
    int nonEventFrames = 0;  // in the selection snapshot
    bool firstIsFd = false;
    bool canSend = false;  // transmit handle open, a real bit rate, not listen only
    bool staticView = false;
    bool logView = false;
    bool interpreterPlugin = false;
    bool timeoutSetting = false;
    bool pluginDetails = false;
    bool browsable = false;
    // Commands whose owner is not part of the program yet stay grayed.
    bool (*built)(int command) = nullptr;
};

// Fills menu with the adjusted popup (separators tidied).
void BuildListPopup(QMenu& menu, const ListPopupState& state);

namespace header_commands {
constexpr int kSortAsText = 32841;
constexpr int kSortAsNumber = 32842;
constexpr int kSortAsHex = 32843;
constexpr int kUndoSort = 32957;
constexpr int kRecalculateRelTime = 32958;
constexpr int kDisplayOriginalRelTime = 32959;
}  // namespace header_commands

struct HeaderPopupState {
    int column = -1;
    int sortType = 0;  // the column's chosen sort type
    bool sorted = false;
    // Log-file viewer on the RelTime column, whose store can still
    // recalculate its relative times.
    bool relTimeRecalculable = false;
};

// Only text columns (4, 16 and the plug-in columns) let the user choose
// whether their texts compare as text, number or hexadecimal number.
bool OffersSortTypeChoice(int column);
void BuildHeaderPopup(QMenu& menu, const HeaderPopupState& state);

}  // namespace framelist
