#pragma once

#include "dialogs/statistics_table.h"
#include "framelist/virtual_list_ctrl.h"

#include <QWidget>

#include <functional>

class CStatisticsEngine;
class QLabel;
class QTimer;
class StatisticsListModel;

// The statistics list: heading rows painted on the button face.
class CStatisticsListCtrl final : public CVirtualListCtrl {
    Q_OBJECT

public:
    CStatisticsListCtrl(const CStatisticsTable& table, QWidget* parent);
    void GetItemColors(int row, bool& use, QColor& background, QColor& focusedBackground) override;

private:
    const CStatisticsTable& table_;
};

// The statistics pane of the main window: the engine's snapshot as a text
// table, formatted once per engine notification when the list first asks
// for a text after it. Clicking the first header resets the driver's
// statistics, the second asks the main window to save them.
class CStatisticsFormView final : public QWidget {
    Q_OBJECT

public:
    CStatisticsFormView(CStatisticsEngine& engine, QWidget* parent);
    ~CStatisticsFormView() override;
    CStatisticsFormView(const CStatisticsFormView&) = delete;
    CStatisticsFormView& operator=(const CStatisticsFormView&) = delete;

    void SetOnline(bool online, bool fdRows);
    void SetOffline();
    void AdjustColumnWidths();

    // The main window's "Save statistics..." (the second header's click).
    std::function<void()> saveStatistics;

    QString HeaderText(int column) const;
    QString CellText(int row, int column);
    int ItemCount() const { return itemCount_; }
    bool IsUnavailable() const { return unavailable_; }
    CStatisticsListCtrl* List() const { return list_; }
    void OnHeaderClicked(int column);
    // Room for the three columns at their first widths.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onDriverStatistics();
    void refreshIfStale();
    void setItemCount(int count);

    CStatisticsEngine& engine_;
    QLabel* title_ = nullptr;
    QLabel* hidden_ = nullptr;
    CStatisticsListCtrl* list_ = nullptr;
    StatisticsListModel* model_ = nullptr;
    QTimer* widthTimer_ = nullptr;
    bool refreshed_ = false;
    bool online_ = false;
    bool widthsSet_ = false;
    bool unavailable_ = true;
    int itemCount_ = 0;
    CStatisticsTable table_;
};
