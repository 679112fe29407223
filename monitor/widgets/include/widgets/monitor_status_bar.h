#pragma once

#include <QStatusBar>

#include <vector>

class QLabel;

// The main window's status bar: parts at fixed right edges and a last one
// taking the rest. A left click on a part reports its index (not on the
// rightmost 20 pixels of part 0); parts 0 and 5 show the hand cursor. The
// parts left of x = 295 carry the bus details as their tip, part 5 the tip
// "Toggle CAN IDs DEC/HEX".
class CMonitorStatusBar : public QStatusBar {
    Q_OBJECT
public:
    CMonitorStatusBar(const std::vector<int>& rightEdges, QWidget* parent);

    QLabel* Pane(std::size_t index) const { return panes_[index]; }
    std::size_t PaneCount() const { return panes_.size(); }
    void SetBusTipText(const QString& text);
    QString BusTipText() const { return busTip_; }
    // The part a click at x (relative to the part) counts for, or -1.
    static int ClickedPart(int part, int x, int partWidth);

Q_SIGNALS:
    void paneClicked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QLabel*> panes_;
    std::vector<int> rightEdges_;
    QString busTip_ = QStringLiteral("Bus:");
};
