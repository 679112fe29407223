#pragma once

#include "signal_view/signal_view_content.h"

#include <QTreeWidget>

// The signal view's list: a message's first lines on its row, the further
// lines below it, expanded; the overflow line last.
class CSignalView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CSignalView(QWidget* parent = nullptr);
    void ShowContent(const signalview::SignalViewContent& content);
    // The message a row belongs to, -1 for none or the overflow line.
    int MessageOfItem(const QTreeWidgetItem* item) const;
};
