/*
 * Shows a SignalViewContent as expanded multi-line items and carries out the popup's commands on
 * them. ShowContent rebuilds the list and stores the message count and the placeholder flag, from
 * which PreparePopup decides whether a row belongs to a message. A right click passes through
 * PreparePopup, which remembers the selected messages, then the menu, then RunPopupCommand.
 * Commands on messages use the remembered list, so PreparePopup must run before them; copying
 * selected lines reads the current selection instead.
 */
#include "signal_view/signal_view.h"

#include "signal_view/signal_view_copy.h"
#include "signal_view/signal_view_popup.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>

namespace {

// Each byte becomes one character, so 0xB0 turns into the degree sign.
QStringList latin1Lines(const std::vector<std::string>& lines)
{
    QStringList result;
    for (const std::string& line : lines)
        result << QString::fromLatin1(line.c_str());
    return result;
}

}  // namespace

CSignalView::CSignalView(QWidget* parent) : CMultiLineListCtrl(parent)
{
    // The order is that of the columns array in Message, which ShowContent copies index by index.
    Items().SetColumns(
        {QStringLiteral("Description"), QStringLiteral("Signal"), QStringLiteral("Value"), QStringLiteral("Raw")});
}

void CSignalView::ShowContent(const signalview::SignalViewContent& content)
{
    // Keeps the half-built list off the screen until all items are in place.
    setUpdatesEnabled(false);
    CMultiLineListModel& items = Items();
    items.DeleteAllMultiLineItems();
    const auto& messages = content.messages();
    for (std::size_t index = 0; index < messages.size(); ++index) {
        const signalview::Message& message = messages[index];
        const int item = int(index);
        items.InsertMultiLineItem(item);
        // A count of 0 is no wish, and the list keeps its own line count for the item.
        if (message.lineCount != 0)
            items.SetItemLineCount(item, message.lineCount);
        for (int column = 0; column < signalview::kColumns; ++column)
            items.SetItemColumnLines(item, column, latin1Lines(message.columns[std::size_t(column)]));
    }
    placeholder_ = content.placeholder();
    messageCount_ = int(messages.size());
    // The overflow item comes after the messages and is not counted in messageCount_: 201 messages
    // have the items 0 to 200, and the overflow line is item 201.
    if (content.overflowShown()) {
        items.InsertMultiLineItem(messageCount_);
        items.SetItemColumnText(messageCount_, 0, QString::fromLatin1(signalview::SignalViewContent::kOverflowText));
    }
    items.ExpandAll();
    setUpdatesEnabled(true);
}

// Takes the largest of the given width and the widths of the view's own texts, so the given width
// is never reduced.
void CSignalView::SetColumnWidthFittingOwnTexts(int column, int width)
{
    for (const char* text : signalview::SignalViewContent::OwnTexts(column))
        width = std::max(width, ColumnWidthFor(column, QString::fromLatin1(text)));
    setColumnWidth(column, width);
}

bool CSignalView::PreparePopup(int row)
{
    const int item = Items().RowToItem(row);
    if (placeholder_ || item < 0 || item >= messageCount_)
        return false;
    remembered_ = GetSelectedItems();
    // A selection can include the overflow item, which stands for no message and would give the
    // commands an index outside the messages.
    remembered_.erase(std::remove_if(remembered_.begin(), remembered_.end(),
                                     [this](int message) { return message >= messageCount_; }),
                      remembered_.end());
    return true;
}

void CSignalView::RunPopupCommand(int command)
{
    using namespace signalview::popup_commands;
    CMultiLineListModel& items = Items();
    switch (command) {
    case kSelectMessageInListAbove:
        // The list above can jump to one row only, so the first remembered message is taken. The
        // list is empty when the popup was opened with nothing selected.
        if (!remembered_.isEmpty())
            Q_EMIT SelectMessageInListAbove(remembered_.first());
        break;
    case kRemoveMessageFromView:
        if (!remembered_.isEmpty())
            Q_EMIT RemoveMessagesFromView(remembered_);
        break;
    case kExpandMessage:
    case kCollapseMessage:
        // Both commands share the loop; the comparison gives true for expanding and false for
        // collapsing.
        for (int message : remembered_)
            items.SetItemExpanded(message, command == kExpandMessage);
        break;
    case kExpandAll:
        items.ExpandAll();
        break;
    case kCollapseAll:
        items.CollapseAll();
        break;
    case kSelectFullMessage:
        for (int message : remembered_)
            SelectMultiLineItem(message, true);
        break;
    case kCopyFullMessage:
        QGuiApplication::clipboard()->setText(FullMessagesText());
        break;
    case kCopySelectedLines:
        QGuiApplication::clipboard()->setText(SelectedLinesText());
        break;
    default:
        break;
    }
    viewport()->update();
}

QString CSignalView::FullMessagesText() const
{
    std::vector<signalview::MessageLines> messages;
    for (int message : remembered_) {
        signalview::MessageLines& lines = messages.emplace_back();
        for (int column = 0; column < signalview::kColumns; ++column)
            lines[std::size_t(column)] = Items().GetItemColumnLines(message, column);
    }
    return signalview::FullMessagesText(messages);
}

QString CSignalView::SelectedLinesText() const
{
    // The selection model does not promise the rows from top to bottom, so they are sorted before
    // they are copied.
    QModelIndexList selected = selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<signalview::SelectedRow> rows;
    for (const QModelIndex& index : selected) {
        signalview::SelectedRow& row = rows.emplace_back();
        const int item = Items().RowToItem(index.row());
        // The message text comes from the first line of the item, not from the selected row, so
        // each copied line names its message even when the row is a later one.
        if (item >= 0)
            row.message = Items().GetItemColumnLines(item, 0).value(0);
        for (int column = 1; column < signalview::kColumns; ++column)
            row.texts[std::size_t(column - 1)] = Items().index(index.row(), column).data().toString();
    }
    return signalview::SelectedRowsText(rows);
}

void CSignalView::contextMenuEvent(QContextMenuEvent* event)
{
    // Below the last row indexAt gives an invalid index with row -1.
    if (!PreparePopup(indexAt(event->pos()).row()))
        return;
    QMenu menu(this);
    signalview::BuildSignalViewPopup(menu, staticView_);
    // exec blocks until the menu closes and gives null when nothing was chosen.
    if (const QAction* chosen = menu.exec(event->globalPos()))
        RunPopupCommand(chosen->data().toInt());
}
