#pragma once

#include <QSplitter>
#include <QSplitterHandle>

#include <functional>

// Two panes side by side or one above the other with a bar the user drags.
// The second pane keeps its size when the splitter is resized (side by side
// only with m_bAnchorRight), can be hidden and shown again, and its size is
// stored in the profile under "split_v<id>"/"VertSplitPos" or
// "split_h<id>"/"HorizSplitPos". Escape during a drag leaves the panes as
// they were.
class CSplitterCtrl : public QSplitter {
    Q_OBJECT

public:
    enum Style { kSideBySide = 1, kOneAboveOther = 2 };

    explicit CSplitterCtrl(QWidget* parent = nullptr);
    ~CSplitterCtrl() override;

    // The profile the position is read from and written to.
    std::function<int(const QString& section, const QString& entry, int defaultValue)> readProfile;
    std::function<void(const QString& section, const QString& entry, int value)> writeProfile;

    bool CreateSplitter(int style, QWidget* first, QWidget* second, int id, int firstMinimum, int secondMinimum,
                        int barWidth = 3);
    void HideRightPane();
    void ShowRightPane();
    void HideBottomPane();
    void ShowBottomPane();
    // 1 side by side, 2 one above the other, 0 before creation.
    int GetSplitOrientation() const { return style_; }
    // Side by side the left pane's right edge, else the bottom pane's top.
    int GetSplitPosition() const;
    void SetSplitPosition(int position);
    bool SecondPaneHidden() const { return secondHidden_; }
    int SecondPaneSize() const;
    // Writes the position to the profile (also done on destruction).
    void SavePosition();

    int m_nHideThreshold = 0;
    bool m_bAnchorRight = true;
    int m_nMinRightWidth = 0;

    // The drag limits of the bar.
    int ClampPosition(int position) const;
    // The drag's tracker line (-1 removes it).
    void ShowTracker(int position) { setRubberBand(position); }

Q_SIGNALS:
    // One above the other, whenever the bottom pane's height changed while
    // it is shown: whether it is at least m_nHideThreshold high.
    void bottomPaneOpen(bool open);

protected:
    QSplitterHandle* createHandle() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString section() const;
    QString entry() const;
    void applyStoredSize();
    void reportHeight();

    int style_ = 0;
    int id_ = 0;
    int minimum_[2] = {0, 0};
    int secondSize_ = 0;  // remembered while hidden
    int pendingSecond_ = -1;  // to apply once the splitter has its size
    int lastReported_ = -1;
    bool secondHidden_ = false;
};

// The bar: a drag shows a tracker and moves the panes on release; Escape
// cancels it.
class CSplitterHandle : public QSplitterHandle {
    Q_OBJECT
public:
    CSplitterHandle(Qt::Orientation orientation, CSplitterCtrl* parent);
    bool dragging() const { return dragging_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int positionOf(QMouseEvent* event) const;
    void endDrag();

    CSplitterCtrl* splitter_;
    bool dragging_ = false;
    int start_ = 0;  // the first pane's size at the press
    int pressedAt_ = 0;
    int position_ = 0;
};
