#pragma once

// The frame list's context menu "ListPopup", adjusted to the selection and
// the window's state. Actions carry their command id as data.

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

}  // namespace framelist
