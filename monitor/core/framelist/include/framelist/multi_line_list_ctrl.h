#pragma once

// A report list whose items may hold several lines per column: a small
// tree box in the first column expands an item into one row per line. It
// draws its own cells, tree lines and grid lines.

#include "framelist/multi_line_list_model.h"

#include <QColor>
#include <QTableView>

#include <cstdint>

class CMultiLineListCtrl : public QTableView {
    Q_OBJECT

public:
    explicit CMultiLineListCtrl(QWidget* parent = nullptr);

    CMultiLineListModel& Items() { return model_; }
    const CMultiLineListModel& Items() const { return model_; }

    // Expands the item, then selects or deselects all its rows.
    void SelectMultiLineItem(int item, bool select);
    // Items with at least one selected row, ascending, each once.
    QList<int> GetSelectedItems() const;
    void ToggleRow(int row);

    // Colours are Windows colour values (0x00BBGGRR).
    void SetVerticalLineColor(std::uint32_t colour);
    void SetGridLines(bool gridOn, bool verticalLinesOn);
    void SetJoinCollapsedLines(bool join);
    // The column width that shows the text whole in the list's font.
    int ColumnWidthFor(int column, const QString& text) const;

    bool m_bThemed = false;  // the desktop draws themed lists

    // What the cell painter needs of the control.
    struct Look {
        QColor treeLine{0xB4, 0xB4, 0xB4};
        bool gridLines = true;
        bool noVerticalLines = false;
        bool joinCollapsedLines = false;
        QColor verticalLine{0xEC, 0xE9, 0xD8};
        QColor lightLine{0xE6, 0xE6, 0xE6};
    };
    const Look& look() const { return look_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void activateRow(const QModelIndex& index);

    CMultiLineListModel model_;
    Look look_;
    bool activationLatch_ = false;  // Enter toggles once until the next double-click
};
