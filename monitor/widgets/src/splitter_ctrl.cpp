/*
 * Keeps the size of a two-pane splitter across resizes, hiding and runs. CreateSplitter reads the
 * stored size into pendingSecond_, and applyStoredSize uses it once the widget has a real size, at
 * the latest from resizeEvent. The profile functions and m_bAnchorRight must therefore be set
 * before CreateSplitter. During a drag the handle only moves a tracker line; on release it calls
 * moveSplitter, whose splitterMoved signal leads to reportHeight.
 */
#include "widgets/splitter_ctrl.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

CSplitterCtrl::CSplitterCtrl(QWidget* parent) : QSplitter(parent)
{
    setChildrenCollapsible(false);
    setOpaqueResize(false);
}

CSplitterCtrl::~CSplitterCtrl()
{
    // The panes are child widgets and still exist here, so their sizes can be read; writeProfile
    // must still be callable.
    SavePosition();
}

bool CSplitterCtrl::CreateSplitter(int style, QWidget* first, QWidget* second, int id, int firstMinimum,
                                   int secondMinimum, int barWidth)
{
    style_ = (style & kSideBySide) ? kSideBySide : kOneAboveOther;
    id_ = id;
    minimum_[0] = firstMinimum;
    minimum_[1] = secondMinimum;
    setOrientation(style_ == kSideBySide ? Qt::Horizontal : Qt::Vertical);
    setHandleWidth(barWidth);
    addWidget(first);
    addWidget(second);
    setStretchFactor(0, 1);
    // A stretch factor of 0 lets the first pane take up all the change when the splitter is
    // resized.
    const bool keepsSecond = style_ == kOneAboveOther || m_bAnchorRight;
    setStretchFactor(1, keepsSecond ? 0 : 1);
    const int fallback = 2 * (style_ == kSideBySide ? firstMinimum : secondMinimum);
    const int stored = readProfile ? readProfile(section(), entry(), fallback) : fallback;
    // A missing entry gives twice the minimum, so 100 leads to 200; a negative stored value
    // becomes 120.
    pendingSecond_ = stored < 0 ? 120 : stored;
    connect(this, &QSplitter::splitterMoved, this, [this] { reportHeight(); });
    if (width() > 0 && height() > 0)
        applyStoredSize();
    return true;
}

QString CSplitterCtrl::section() const
{
    return QStringLiteral("%1%2")
        .arg(style_ == kSideBySide ? QStringLiteral("split_v") : QStringLiteral("split_h"))
        .arg(id_);
}

QString CSplitterCtrl::entry() const
{
    return style_ == kSideBySide ? QStringLiteral("VertSplitPos") : QStringLiteral("HorizSplitPos");
}

QSplitterHandle* CSplitterCtrl::createHandle()
{
    return new CSplitterHandle(orientation(), this);
}

int CSplitterCtrl::SecondPaneSize() const
{
    const QList<int> now = sizes();
    return now.size() > 1 ? now[1] : 0;
}

int CSplitterCtrl::GetSplitPosition() const
{
    if (count() < 2)
        return 0;
    // QRect::right is the last pixel inside, so a pane 200 wide at 0 needs the 1 to give 200.
    return style_ == kSideBySide ? widget(0)->geometry().right() + 1 : widget(1)->geometry().top();
}

int CSplitterCtrl::ClampPosition(int position) const
{
    // With width 500, bar 3 and minimums 100 and 150, the range is 100 to 347. If both minimums do
    // not fit, the first one wins.
    const int extent = (orientation() == Qt::Horizontal ? width() : height()) - handleWidth();
    return std::max(minimum_[0], std::min(position, extent - minimum_[1]));
}

// The position is where the second pane starts; the handle lies before it.
void CSplitterCtrl::SetSplitPosition(int position)
{
    if (count() < 2)
        return;
    const int extent = orientation() == Qt::Horizontal ? width() : height();
    const int second = std::max(0, extent - position);
    if (secondHidden_) {
        secondSize_ = second;
        return;
    }
    // At width 500 and bar 3, position 300 gives the panes 297 and 200.
    setSizes({std::max(0, extent - handleWidth() - second), second});
    reportHeight();
}

void CSplitterCtrl::applyStoredSize()
{
    if (pendingSecond_ < 0 || count() < 2)
        return;
    const int second = pendingSecond_;
    // Cleared first so that the stored size is applied once and later resizes do not undo the
    // user's drag.
    pendingSecond_ = -1;
    if (secondHidden_) {
        secondSize_ = second;
        return;
    }
    const int extent = orientation() == Qt::Horizontal ? width() : height();
    // Without the right anchor the stored value is the first pane's width, matching what
    // SavePosition writes.
    if (style_ == kSideBySide && !m_bAnchorRight)
        setSizes({second, std::max(0, extent - handleWidth() - second)});
    else
        setSizes({std::max(0, extent - handleWidth() - second), second});
    reportHeight();
}

void CSplitterCtrl::resizeEvent(QResizeEvent* event)
{
    QSplitter::resizeEvent(event);
    if (width() > 0 && height() > 0)
        applyStoredSize();
    reportHeight();
}

void CSplitterCtrl::HideRightPane()
{
    if (style_ == kSideBySide)
        HideBottomPane();
}

void CSplitterCtrl::ShowRightPane()
{
    if (style_ != kSideBySide || !secondHidden_)
        return;
    secondSize_ = std::max(secondSize_, m_nMinRightWidth);
    ShowBottomPane();
}

void CSplitterCtrl::HideBottomPane()
{
    if (count() < 2 || secondHidden_)
        return;
    // Must be read before hiding, as QSplitter gives a hidden pane size 0; the check above keeps a
    // second call from storing that 0.
    secondSize_ = SecondPaneSize();
    secondHidden_ = true;
    widget(1)->hide();
}

void CSplitterCtrl::ShowBottomPane()
{
    if (count() < 2)
        return;
    secondHidden_ = false;
    widget(1)->show();
    const int extent = orientation() == Qt::Horizontal ? width() : height();
    // The remembered size may no longer fit after a resize, so the first pane's minimum is kept
    // free.
    const int second = std::min(secondSize_, extent - handleWidth() - minimum_[0]);
    if (second > 0)
        setSizes({extent - handleWidth() - second, second});
    reportHeight();
}

void CSplitterCtrl::reportHeight()
{
    if (style_ != kOneAboveOther || secondHidden_ || count() < 2)
        return;
    const int height = SecondPaneSize();
    // Several paths report the same change, so equal heights are dropped; the initial -1 lets even
    // a first height of 0 through.
    if (height == lastReported_)
        return;
    lastReported_ = height;
    Q_EMIT bottomPaneOpen(height >= m_nHideThreshold);
}

void CSplitterCtrl::SavePosition()
{
    if (!writeProfile || style_ == 0 || count() < 2)
        return;
    const int second = secondHidden_ ? secondSize_ : SecondPaneSize();
    if (style_ == kSideBySide && !m_bAnchorRight)
        writeProfile(section(), entry(), widget(0)->width());
    else
        writeProfile(section(), entry(), second);
}

CSplitterHandle::CSplitterHandle(Qt::Orientation orientation, CSplitterCtrl* parent)
    : QSplitterHandle(orientation, parent), splitter_(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

// The bar moves as far as the mouse did since the press.
int CSplitterHandle::positionOf(QMouseEvent* event) const
{
    const QPoint global = event->globalPos();
    const int along = orientation() == Qt::Horizontal ? global.x() : global.y();
    // Global coordinates are used, so a start of 200, pressed at 640 and now at 690, gives 250
    // before the limits.
    return splitter_->ClampPosition(start_ + along - pressedAt_);
}

void CSplitterHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    const QList<int> sizes = splitter_->sizes();
    start_ = sizes.isEmpty() ? 0 : sizes[0];
    pressedAt_ = orientation() == Qt::Horizontal ? event->globalPos().x() : event->globalPos().y();
    position_ = positionOf(event);
    // The handle takes no focus, so Escape reaches it only through this grab, which endDrag must
    // release.
    grabKeyboard();
    splitter_->ShowTracker(position_);
}

void CSplitterHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    position_ = positionOf(event);
    splitter_->ShowTracker(position_);
}

void CSplitterHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    position_ = positionOf(event);
    endDrag();
    moveSplitter(position_);
}

void CSplitterHandle::keyPressEvent(QKeyEvent* event)
{
    if (dragging_ && event->key() == Qt::Key_Escape) {
        // Clearing dragging_ makes the later button release do nothing, so the panes stay put.
        endDrag();
        return;
    }
    QSplitterHandle::keyPressEvent(event);
}

void CSplitterHandle::endDrag()
{
    dragging_ = false;
    releaseKeyboard();
    splitter_->ShowTracker(-1);
}
