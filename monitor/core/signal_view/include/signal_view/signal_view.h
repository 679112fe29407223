#pragma once

#include "framelist/multi_line_list_ctrl.h"
#include "signal_view/signal_view_content.h"

#include <QList>

// The signal view's list: one multi-line item per message, expanded, the
// overflow line last, and its own context menu.
class CSignalView : public CMultiLineListCtrl {
    Q_OBJECT
public:
    explicit CSignalView(QWidget* parent = nullptr);
    void ShowContent(const signalview::SignalViewContent& content);
    // The width of the column, widened where the view's own hints and notes
    // would not fit whole.
    void SetColumnWidthFittingOwnTexts(int column, int width);
    // The static view's popup also offers the commands on its identifiers.
    void SetStaticView(bool on) { staticView_ = on; }

    // A right click on the row: remembers the selected messages and tells
    // whether the popup opens (not on the hint, the overflow line or below
    // the last row).
    bool PreparePopup(int row);
    const QList<int>& RememberedMessages() const { return remembered_; }
    // A command of the popup on the remembered messages.
    void RunPopupCommand(int command);

    QString FullMessagesText() const;
    QString SelectedLinesText() const;

Q_SIGNALS:
    // Static view: the frame list above selects the row of the message's identifier.
    void SelectMessageInListAbove(int message);
    // Static view: the messages' identifiers leave the signal set.
    void RemoveMessagesFromView(const QList<int>& messages);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool placeholder_ = true;
    int messageCount_ = 0;  // items before the overflow line
    bool staticView_ = false;
    QList<int> remembered_;
};
