// The bare plot view: the window without menus, bars and tables, a small
// restore button on the plot that the user may drag, time controls that
// fold out on a click on the time axis and fold in again after a while, and
// the splitter button that collapses or reveals the tables.

#include "plot/data_plot.h"
#include "window/bare_view_rules.h"
#include "window/grafon_main_window.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <qwt_scale_widget.h>

namespace {

// The height the tables pane gets when slotSplitterCollapse opens it, and in the bare view also
// the amount by which the window grows.
constexpr int kTablesPaneHeight = 171;
constexpr int kHintDelay = 500;  // ms until the long hint shows
constexpr int kHintShown = 5000;  // ms the long hint stays
constexpr int kFoldInDelay = 5000;
constexpr int kCompactButtonWidth = 40;
// QWidget's default maximum, so setting it lifts an earlier limit.
constexpr int kUnlimited = QWIDGETSIZE_MAX;

// A small arrow that points down along the splitter handle.
QPixmap splitterArrow()
{
    // The same 59 by 5 pixels as the button that carries the arrow, so nothing is scaled.
    QPixmap arrow(59, 5);
    arrow.fill(Qt::transparent);
    QPainter painter(&arrow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(96, 96, 96));
    painter.drawPolygon(QPolygon({QPoint(24, 0), QPoint(35, 0), QPoint(29, 5)}));
    return arrow;
}

QPixmap gripDots()
{
    QPixmap grip(20, 5);
    grip.fill(Qt::transparent);
    QPainter painter(&grip);
    // Five dots of 2 by 2 pixels, at x 1, 5, 9, 13 and 17; the last one ends at 18, inside the 20
    // pixel width.
    for (int x = 1; x < 20; x += 4)
        painter.fillRect(x, 1, 2, 2, QColor(128, 128, 128));
    return grip;
}

QFrame* raisedLine()
{
    // Made without a parent; the layout that takes the line in gives it one, and with it an owner.
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Raised);
    return line;
}

}  // namespace

// Fills the handle between plot and tables with button, line, grip, line and spacer. Handle 1
// belongs to the second pane, so buildForm calls this after it has put both panes into the
// splitter.
void GrafonMainWindow::buildSplitterButton()
{
    splitterButton_ = new QPushButton;
    splitterButton_->setObjectName(QStringLiteral("splitterButton"));
    splitterButton_->setFlat(true);
    splitterButton_->setIcon(splitterArrow());
    splitterButton_->setIconSize(QSize(59, 5));
    splitterButton_->setFixedSize(59, 5);
    splitterButton_->setCursor(Qt::PointingHandCursor);
    splitterButton_->setToolTip(tr("Click to collapse / reveal splitter\nDrag to resize"));
    connect(splitterButton_, &QPushButton::clicked, this, &GrafonMainWindow::slotSplitterCollapse);

    auto* layout = new QHBoxLayout(splitter_->handle(1));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitterButton_);
    layout->addWidget(raisedLine(), 1);
    auto* grip = new QLabel;
    grip->setPixmap(gripDots());
    grip->setFixedSize(grip->sizeHint());
    layout->addWidget(grip);
    layout->addWidget(raisedLine(), 1);
    auto* spacer = new QFrame;
    // As wide as the button at the other end, which together with the equal stretch of the two
    // lines keeps the grip in the middle.
    spacer->setMinimumSize(splitterButton_->size());
    layout->addWidget(spacer);
}

// Switches between the normal and the bare view. Asking for the current state does no more than
// stop a pending hint change. Tool bar visibility and the plot's minimum height are remembered on
// the way in and put back on the way out.
void GrafonMainWindow::setDecorationShown(bool shown)
{
    if (restoreHintTimer_)
        restoreHintTimer_->stop();
    if (shown == decorationShown_)
        return;
    decorationShown_ = shown;
    QWidget* timeAxis = plot_->axisWidget(QwtPlot::xBottom);
    QFrame* plotFrame = findChild<QFrame*>(QStringLiteral("frameGrafPlaceholder"));
    if (!shown) {
        // Called while bars and tables still stand as in the normal view; after the hides below
        // the window would already be bare.
        saveWindowSettings(true);
        // Has to be read before hide(), or it would be false and the tool bar would stay away
        // after the return.
        toolbarWasVisible_ = toolBar_->isVisible();
        toolBar_->hide();
        splitter_->setSizes({splitter_->height(), 0});
        menuBar()->hide();
        statusBar()->hide();
        scrollBarTime_->hide();
        frameHorizontal_->hide();
        // Zero means not read yet. The value must be taken before the next statement lowers the
        // minimum to 1.
        if (plotFrameMinimumHeight_ == 0)
            plotFrameMinimumHeight_ = plotFrame->minimumHeight();
        plotFrame->setMinimumSize(1, 1);
        // With the flag set, the slot takes its folding branch: the button shrinks to 16 by 16 and
        // the flag ends up false, so the first timeout brings up the long text.
        restoreHintShown_ = true;
        slotPopRestoreDecorationHint();
        pushButtonRestoreDecoration_->show();
        timeAxis->setToolTip(tr("Click to show time controls"));
        timeAxis->setCursor(Qt::PointingHandCursor);
        if (!restoreHintTimer_) {
            restoreHintTimer_ = new QTimer(this);
            restoreHintTimer_->setSingleShot(true);
            connect(restoreHintTimer_, &QTimer::timeout, this, &GrafonMainWindow::slotPopRestoreDecorationHint);
        }
        restoreHintTimer_->start(kHintDelay);
        if (!restoreShortcut_) {
            // F10 is also the key of actionHideDecoration. The two are enabled in turn, because
            // with both active Qt would find the key ambiguous and trigger neither.
            restoreShortcut_ = new QShortcut(QKeySequence(Qt::Key_F10), this, nullptr, nullptr, Qt::WindowShortcut);
            connect(restoreShortcut_, &QShortcut::activated, this, [this] { setDecorationShown(true); });
        }
        restoreShortcut_->setEnabled(true);
        action(QStringLiteral("actionHideDecoration"))->setEnabled(false);
        return;
    }
    if (restoreShortcut_)
        restoreShortcut_->setEnabled(false);
    action(QStringLiteral("actionHideDecoration"))->setEnabled(true);
    setTimeControlsCompact(false);
    // Folding also takes the extra height off the window, hides both rows and sets the bare view's
    // tool tip and cursor, so the show() calls and the axis reset below must come later.
    if (timeControlsShown_)
        setTimeControlsShown(false);
    if (toolbarWasVisible_)
        toolBar_->show();
    menuBar()->show();
    statusBar()->show();
    scrollBarTime_->show();
    frameHorizontal_->show();
    plotFrame->setMinimumSize(1, plotFrameMinimumHeight_);
    expandCollapsedSplitterPane();
    pushButtonRestoreDecoration_->hide();
    timeAxis->setToolTip(QString());
    timeAxis->setCursor(Qt::ArrowCursor);
}

// Toggles between the small button and the long hint. After the bare view is entered the text
// appears at about 0.5 s and goes at about 5.5 s; the folding branch starts no timer, so it ends
// there.
void GrafonMainWindow::slotPopRestoreDecorationHint()
{
    QPushButton* button = pushButtonRestoreDecoration_;
    if (restoreHintShown_) {
        restoreHintShown_ = false;
        button->setMaximumSize(16, 16);
        button->setText(QString());
        button->resize(16, 16);
        return;
    }
    restoreHintShown_ = true;
    button->setText(tr("     Click or press F10 to restore window."));
    // The 16 pixel maximum has to go before resize(), which would otherwise be held to it.
    button->setMaximumSize(kUnlimited, kUnlimited);
    button->resize(RestoreHintSize(button->fontMetrics().horizontalAdvance(button->text())));
    if (restoreHintTimer_)
        restoreHintTimer_->start(kHintShown);
}

void GrafonMainWindow::setTimeControlsCompact(bool compact)
{
    if (compact) {
        pushButtonStartStop_->setText(QString());
        pushButtonPause_->setText(QString());
        resetMarkerButtonTexts();
    }
    for (QPushButton* button :
         {pushButtonStartStop_, pushButtonPause_, pushButtonMarker1_, pushButtonMarker2_, pushButtonDMarker_})
        button->setMaximumWidth(compact ? kCompactButtonWidth : kUnlimited);
}

// Unfolds or folds the time controls and changes the window height to match. With an extra height
// of 60, a window of 500 grows to 560 and later returns to 500.
void GrafonMainWindow::setTimeControlsShown(bool shown)
{
    if (shown == timeControlsShown_)
        return;
    timeControlsShown_ = shown;
    // Measured once, while the controls are laid out.
    if (timeControlsExtraHeight_ == 0)
        timeControlsExtraHeight_ = scrollBarTime_->height() + frameHorizontal_->height() + 12;
    QWidget* timeAxis = plot_->axisWidget(QwtPlot::xBottom);
    int height = this->height();
    if (shown) {
        height += timeControlsExtraHeight_;
        setTimeControlsCompact(true);
        scrollBarTime_->show();
        frameHorizontal_->show();
        timeAxis->setCursor(Qt::UpArrowCursor);
        if (!foldInTimer_) {
            foldInTimer_ = new QTimer(this);
            foldInTimer_->setSingleShot(true);
            foldInTimer_->setInterval(kFoldInDelay);
            connect(foldInTimer_, &QTimer::timeout, this, &GrafonMainWindow::slotTimerFoldInTimeControls);
        }
        timeAxis->setToolTip(tr("Click to hide time controls"));
        foldInTimer_->start();
    } else {
        if (foldInTimer_)
            foldInTimer_->stop();
        scrollBarTime_->hide();
        frameHorizontal_->hide();
        height -= timeControlsExtraHeight_;
        timeAxis->setToolTip(tr("Click to show time controls"));
        timeAxis->setCursor(Qt::PointingHandCursor);
    }
    // The plot keeps its height.
    resize(width(), height);
}

// Grants another full five seconds after a control was used. Does nothing while the controls are
// folded in or before the first unfolding has made the timer.
void GrafonMainWindow::restartFoldInTimer()
{
    if (timeControlsShown_ && foldInTimer_)
        foldInTimer_->start(kFoldInDelay);
}

void GrafonMainWindow::slotTimerFoldInTimeControls()
{
    // While the tables are open the controls stay, and the check repeats after each further
    // interval.
    if (splitter_->sizes().value(1) != 0) {
        foldInTimer_->start();
        return;
    }
    // The controls stay while the pointer rests on one of them.
    const QWidget* under = QApplication::widgetAt(QCursor::pos());
    // Pointers are compared exactly, so a child widget counts only if it is listed itself. The
    // result of widgetAt is null outside the application's windows and is tested before the
    // search.
    const QWidget* const keeping[] = {sliderTimeBase_,
                                      scrollBarTime_,
                                      pushButtonPause_,
                                      pushButtonStartStop_,
                                      textLabelTimeBase_,
                                      frameHorizontal_,
                                      pushButtonDMarker_,
                                      pushButtonMarker1_,
                                      pushButtonMarker2_,
                                      findChild<QWidget*>(QStringLiteral("layoutWidget")),
                                      splitter_->handle(1),
                                      splitterButton_,
                                      plot_->axisWidget(QwtPlot::xBottom)};
    if (under && std::find(std::begin(keeping), std::end(keeping), under) != std::end(keeping))
        foldInTimer_->start();
    else
        setTimeControlsShown(false);
}

// A size of 0 for the second pane means the tables are closed. In the bare view the window itself
// grows by 171 or shrinks by the tables' height, so the plot keeps its size; in the normal view
// the window stays and the panes share its height.
void GrafonMainWindow::slotSplitterCollapse()
{
    QList<int> sizes = splitter_->sizes();
    if (sizes.size() != 2)
        return;
    const bool tablesOpen = sizes[1] != 0;
    if (!decorationShown_)
        resize(width(), tablesOpen ? height() - sizes[1] : height() + kTablesPaneHeight);
    sizes[1] = tablesOpen ? 0 : kTablesPaneHeight;
    splitter_->setSizes(sizes);
}

// Handles the button's mouse events before the button does: true swallows an event, false passes
// it on. The press notes the start, moves shift the button, and the release decides between click
// and drag.
bool GrafonMainWindow::filterRestoreButton(QEvent* event)
{
    QPushButton* button = pushButtonRestoreDecoration_;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        restoreDrag_ = {};
        restoreDrag_.start = button->pos();
        // A button at (10, 10) pressed at global (210, 310) gives the offset (200, 300); a move to
        // (260, 330) then asks for position (60, 30) on the canvas.
        restoreDrag_.offset = press->globalPos() - restoreDrag_.start;
        return false;
    }
    case QEvent::MouseMove: {
        const auto* move = static_cast<QMouseEvent*>(event);
        const QWidget* canvas = button->parentWidget();
        const QPoint wanted = move->globalPos() - restoreDrag_.offset;
        button->move(ClampRestoreButton(wanted, canvas->size(), button->size()));
        // Judged by the position after clamping. Once set, the flag lasts until the release, even
        // if the button is brought back to its start.
        if (IsRestoreButtonDrag(restoreDrag_.start, button->pos()))
            restoreDrag_.dragged = true;
        return true;
    }
    case QEvent::MouseButtonRelease:
        // A drag is no click: the window stays bare.
        if (restoreDrag_.dragged) {
            restoreDrag_.dragged = false;
            // The button saw the press but does not get this release, so its pressed state is
            // ended by hand; this emits no clicked().
            button->setDown(false);
            return true;
        }
        return false;
    default:
        return false;
    }
}

// Puts the button back to the place buildForm gave it when its position no longer suits the canvas
// size.
void GrafonMainWindow::keepRestoreButtonOnCanvas()
{
    const QWidget* canvas = pushButtonRestoreDecoration_->parentWidget();
    if (RestoreButtonNearEdge(pushButtonRestoreDecoration_->pos(), canvas->size()))
        pushButtonRestoreDecoration_->move(10, 10);
}
