#pragma once

// The main window's frame list: the list control over the frame-row cache,
// and the refresh that lets its row count follow the capture buffer while
// frames arrive: one notification at a time, a one-shot timer and an
// adaptive interval, with the newest row kept in view.

#include "framelist/frame_row_cache.h"
#include "framelist/virtual_list_ctrl.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QIcon>
#include <QTimer>

#include <vector>

class CCaptureBuffer;

namespace framelist {

struct ColumnSpec {
    const char* heading;
    Qt::Alignment alignment;
    int defaultWidth;
    int minimumWidth;
};
extern const ColumnSpec kColumnSpecs[kStandardColumns];

// Reports the row count it is given and asks the cache for cells.
class FrameListModel final : public QAbstractTableModel {
public:
    explicit FrameListModel(CFrameRowCache& cache, QObject* parent = nullptr)
        : QAbstractTableModel(parent), cache_(cache)
    { }

    void SetItemCount(int count);
    // Rows changed in place (ring full, sorted, re-marked).
    void RowsChanged();
    // A plug-in's columns came or went.
    void ColumnsChanged();
    // The active plug-in's icons: its cells' icon numbers 1 to n, and
    // entries 11 on of the list's image list, which its texts of
    // "Description" and "Text" name.
    void SetPluginIcons(std::vector<QIcon> icons) { pluginIcons_ = std::move(icons); }
    bool toolTips = true;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count_; }
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVariant icon(const QModelIndex& index) const;

    CFrameRowCache& cache_;
    int count_ = 0;
    std::vector<QIcon> pluginIcons_;
};

class CFrameListCtrl final : public CVirtualListCtrl {
public:
    CFrameListCtrl(CFrameRowCache& cache, QWidget* parent = nullptr);
    void GetItemColors(int row, bool& use, QColor& background, QColor& focusedBackground) override;
    bool markFramesSent = false;

private:
    CFrameRowCache& cache_;
};

class FrameListRefresh final : public QObject {
    Q_OBJECT

public:
    FrameListRefresh(CFrameListCtrl& list, FrameListModel& model, CFrameRowCache& cache);

    void SetCapture(CCaptureBuffer* capture);

    // WM_FRAMES_AVAILABLE: the one-shot refresh timer (25 ms with fast scroll, else 50 ms).
    void OnFramesAvailable();
    // The refresh timer: held off while less than the interval passed.
    void UpdateFrameList();
    // Takes the buffer's row count now and keeps the newest row in view.
    void RefreshNow();
    // The status line's part (every 100 ms): brings back a refresh that the
    // interval held off, or lets the interval decay while the list is quiet.
    void OnStatusTick();

    bool enabled = true;
    bool fastScroll = false;
    bool staticView = false;
    bool signalViewShown = false;
    std::int32_t RefreshInterval() const { return interval_; }
    bool IsRefreshPending() const { return refreshTimer_.isActive(); }
    int RefreshCount() const { return refreshes_; }

Q_SIGNALS:
    void refreshed(std::uint32_t count);

private:
    std::uint32_t now() const { return static_cast<std::uint32_t>(clock_.elapsed()); }

    CFrameListCtrl& list_;
    FrameListModel& model_;
    CFrameRowCache& cache_;
    CCaptureBuffer* capture_ = nullptr;
    QTimer refreshTimer_;
    QElapsedTimer clock_;
    std::uint32_t lastRefresh_ = 0;
    std::int32_t interval_ = 0;
    int refreshes_ = 0;
};

}  // namespace framelist
