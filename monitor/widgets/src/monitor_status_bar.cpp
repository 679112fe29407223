/*
 * Builds a status bar of label panes from a list of right edges and reports left clicks on them by
 * index. The labels do no click handling of their own: the bar filters their events, finds the
 * pane's index in panes_, and passes the event on afterwards. ClickedPart decides for both the
 * cursor and the click, so the two agree.
 */
#include "widgets/monitor_status_bar.h"

#include <QLabel>
#include <QMouseEvent>

namespace {

constexpr int kDeadRightOfFirstPart = 20;
constexpr int kBusTipRight = 295;
constexpr std::size_t kIdBasePart = 5;

}  // namespace

CMonitorStatusBar::CMonitorStatusBar(const std::vector<int>& rightEdges, QWidget* parent)
    : QStatusBar(parent), rightEdges_(rightEdges)
{
    int left = 0;
    for (std::size_t part = 0; part <= rightEdges.size(); ++part) {
        auto* pane = new QLabel(this);
        if (part < rightEdges.size()) {
            // Edges are running positions and must rise: 100 and 150 give widths 100 and 50, and
            // one extra pane takes the rest.
            pane->setFixedWidth(rightEdges[part] - left);
            left = rightEdges[part];
        }
        addWidget(pane, part < rightEdges.size() ? 0 : 1);
        pane->installEventFilter(this);
        // Without tracking, moves arrive only while a button is held and the cursor would not
        // follow.
        pane->setMouseTracking(true);
        panes_.push_back(pane);
    }
    if (panes_.size() > kIdBasePart) {
        panes_[kIdBasePart]->setToolTip(QStringLiteral("Toggle CAN IDs DEC/HEX"));
        panes_[kIdBasePart]->setCursor(Qt::PointingHandCursor);
    }
    SetBusTipText(busTip_);
}

void CMonitorStatusBar::SetBusTipText(const QString& text)
{
    busTip_ = text;
    for (std::size_t part = 0; part < rightEdges_.size() && rightEdges_[part] <= kBusTipRight; ++part)
        panes_[part]->setToolTip(text);
}

int CMonitorStatusBar::ClickedPart(int part, int x, int partWidth)
{
    // The last 20 pixels of the first pane are dead: at width 100, x 79 counts and x 80 gives -1.
    if (part == 0 && x >= partWidth - kDeadRightOfFirstPart)
        return -1;
    return part;
}

bool CMonitorStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    const auto found = std::find(panes_.begin(), panes_.end(), watched);
    if (found == panes_.end())
        return QStatusBar::eventFilter(watched, event);
    const int part = int(found - panes_.begin());
    QLabel* pane = *found;
    if (event->type() == QEvent::MouseMove && part == 0) {
        const int x = static_cast<QMouseEvent*>(event)->pos().x();
        pane->setCursor(x > 0 && ClickedPart(0, x, pane->width()) == 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Qt sends the release to the pane that was pressed, even if the mouse has left it.
        if (mouse->button() == Qt::LeftButton && pane->rect().contains(mouse->pos())) {
            const int clicked = ClickedPart(part, mouse->pos().x(), pane->width());
            if (clicked >= 0)
                Q_EMIT paneClicked(clicked);
        }
    }
    return QStatusBar::eventFilter(watched, event);
}
