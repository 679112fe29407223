/*
 * Fills the signal view's context menu from two constant tables, the static view's commands and a
 * separator first if asked for, then the common ones. Each action carries its command id as data,
 * which the view reads back to run the chosen command.
 */
#include "signal_view/signal_view_popup.h"

#include <QAction>

namespace signalview {

namespace {

using namespace popup_commands;

struct Item {
    int command;
    const char* text;
};

constexpr Item kStaticItems[] = {
    {kSelectMessageInListAbove, "Select message in list above"},
    {kRemoveMessageFromView, "Remove message from view"},
};

constexpr Item kItems[] = {
    {kExpandMessage, "Expand message"},
    {kCollapseMessage, "Collapse message"},
    {kExpandAll, "Expand all"},
    {kCollapseAll, "Collapse all"},
    {kSelectFullMessage, "Select full message"},
    {kCopyFullMessage, "Copy full message"},
    {kCopySelectedLines, "Copy selected lines"},
};

void addItem(QMenu& menu, const Item& item)
{
    QAction* action = menu.addAction(QString::fromLatin1(item.text));
    action->setData(item.command);
    // Gives a name that can be searched for, such as "control32921" for kExpandMessage.
    action->setObjectName(QStringLiteral("control%1").arg(item.command));
}

}  // namespace

void BuildSignalViewPopup(QMenu& menu, bool staticView)
{
    if (staticView) {
        for (const Item& item : kStaticItems)
            addItem(menu, item);
        menu.addSeparator();
    }
    for (const Item& item : kItems)
        addItem(menu, item);
}

}  // namespace signalview
