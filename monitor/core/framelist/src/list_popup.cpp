/*
 * Fills two Qt context menus, one for the list's rows and one for its header, from constant item
 * tables. The state passed in decides which entries are left out and which are merely disabled,
 * and tidySeparators then clears up the separators left around the gaps. Each action carries its
 * command number as data, by which a caller can tell what was chosen. Both builders append to the
 * menu, so it should arrive empty.
 */
#include "framelist/list_popup.h"

#include "framelist/frame_columns.h"

#include <QAction>

#include <set>

namespace framelist {

namespace {

using namespace list_commands;

struct Item {
    int command;  // 0 for a separator
    const char* text;
};

// Table order is menu order. Qt shows the part after a tab as the shortcut hint, which does not
// itself bind the key.
constexpr Item kItems[] = {
    {kToggleBookmark, "Toggle bookmark\tCtrl+F2"},
    {kNextBookmark, "Next bookmark\tF2"},
    {kPreviousBookmark, "Previous bookmark\tShift+F2"},
    {kBookmarks, "Bookmarks\tAlt+F2"},
    {0, nullptr},
    {kCopyToClipboard, "Copy to clipboard"},
    {kSaveSelectedFrames, "Save selected frames..."},
    {0, nullptr},
    {kCopyToSendBar, "Copy to send bar"},
    {kAddToSendList, "Add to send list"},
    {kInsertSendList, "Insert send list"},
    {kSendSelectedIds, "Send selected IDs"},
    {0, nullptr},
    {kClearTimeout, "Clear timeout"},
    {kClearAllTimeouts, "Clear all timeouts"},
    {0, nullptr},
    {kEnableSelectedIds, "Enable selected IDs"},
    {kDisableSelectedIds, "Disable selected IDs"},
    {0, nullptr},
    {kAddToSignalView, "Add to signal view"},
    {kRemoveFromSignalView, "Remove from signal view"},
};

// Separators never lead, trail or follow one another.
void tidySeparators(QMenu& menu)
{
    // actions() returns a copy of the list, so removing from the menu inside the loop is fine.
    // previous holds the last action kept: in A, separator, separator, B the second separator
    // meets the first and goes.
    QAction* previous = nullptr;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator() && (!previous || previous->isSeparator()))
            menu.removeAction(action);
        else
            previous = action;
    }
    while (!menu.actions().isEmpty() && menu.actions().last()->isSeparator())
        menu.removeAction(menu.actions().last());
}

}  // namespace

// Rules collect into two sets: grayed entries stay visible but disabled, removed ones are not
// added. Removal wins, so with three rows selected in the log view kCopyToSendBar is in both sets
// and does not appear.
void BuildListPopup(QMenu& menu, const ListPopupState& state)
{
    std::set<int> grayed, removed;
    if (!state.canSend)
        grayed.insert(kSendSelectedIds);
    if (state.firstIsFd)
        grayed.insert(kCopyToSendBar);
    if (state.selectedRows > 1)
        grayed.insert({kCopyToSendBar, kClearTimeout});
    if (state.nonEventFrames == 0)
        grayed.insert({kSendSelectedIds, kCopyToSendBar, kInsertSendList, kAddToSendList, kEnableSelectedIds,
                       kDisableSelectedIds});
    // Timeout entries need all three conditions; one that fails takes both out.
    if (!(state.staticView && state.interpreterPlugin && state.timeoutSetting))
        removed.insert({kClearTimeout, kClearAllTimeouts});
    if (!(state.staticView && state.pluginDetails))
        removed.insert({kAddToSignalView, kRemoveFromSignalView});
    if (state.logView)
        removed.insert({kCopyToSendBar, kAddToSendList, kInsertSendList, kSendSelectedIds, kEnableSelectedIds,
                        kDisableSelectedIds});
    if (!state.browsable)
        grayed.insert(kBookmarks);

    menu.setObjectName(QStringLiteral("ListPopup"));
    for (const Item& item : kItems) {
        if (!item.command) {
            menu.addSeparator();
            continue;
        }
        if (removed.count(item.command))
            continue;
        QAction* action = menu.addAction(QString::fromLatin1(item.text));
        action->setData(item.command);
        // Without a callback each command counts as built. With one, a command it rejects is
        // disabled even if no rule grays it.
        const bool built = !state.built || state.built(item.command);
        action->setEnabled(built && !grayed.count(item.command));
    }
    tidySeparators(menu);
}

// Same standard columns as those for which CMonitorSortContext::GetSortKey builds a key.
bool OffersSortTypeChoice(int column)
{
    return column == kColumnDescription || column == kColumnText || column >= kStandardColumns;
}

// Sort types appear for columns that offer the choice, and the relative time entries just when the
// list is sorted and its times can be recalculated. Undo stays in the menu and is disabled while
// unsorted.
void BuildHeaderPopup(QMenu& menu, const HeaderPopupState& state)
{
    using namespace header_commands;
    constexpr Item kHeaderItems[] = {
        {kSortAsText, "&Text"},
        {kSortAsNumber, "&Number"},
        {kSortAsHex, "&Hex number"},
        {0, nullptr},
        {kUndoSort, "&Undo sort"},
        {0, nullptr},
        {kRecalculateRelTime, "Recalculate"},
        {kDisplayOriginalRelTime, "Display original"},
    };
    const bool typeChoice = OffersSortTypeChoice(state.column);
    menu.setObjectName(QStringLiteral("PopupSortAs"));
    for (const Item& item : kHeaderItems) {
        if (!item.command) {
            menu.addSeparator();
            continue;
        }
        const bool relTime = item.command == kRecalculateRelTime || item.command == kDisplayOriginalRelTime;
        if (relTime && !(state.relTimeRecalculable && state.sorted))
            continue;
        // Relies on the three sort commands being numbered consecutively as Text, Number, Hex,
        // matching sortType 0, 1 and 2; renumbering them would check the wrong entry.
        const int type = item.command - kSortAsText;
        const bool sortType = type >= 0 && type <= 2;
        if (sortType && !typeChoice)
            continue;
        QAction* action = menu.addAction(QString::fromLatin1(item.text));
        action->setData(item.command);
        if (sortType) {
            action->setCheckable(true);
            action->setChecked(type == state.sortType);
        }
        if (item.command == kUndoSort)
            action->setEnabled(state.sorted);
    }
    // For a column without a type choice and without time entries, separator, Undo, separator
    // shrinks to Undo alone.
    tidySeparators(menu);
}

}  // namespace framelist
