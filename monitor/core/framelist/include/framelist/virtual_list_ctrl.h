#pragma once

// The monitor's report list: a table view over a model that only reports a
// row count and asks its owner for the rows it paints. It adds per-row
// colours from the owner, a cache hint before each paint, sort arrows,
// column auto-size, and notifications to its owner as queued signals.

#include <QTableView>

#include <cstdint>

class CVirtualListCtrl : public QTableView {
    Q_OBJECT

public:
    explicit CVirtualListCtrl(QWidget* parent = nullptr);

    bool m_bNoSelectNotify = false;  // owners set it around bulk selection changes
    bool m_bItemColors = false;  // ask GetItemColors for every row
    bool m_bIgnoreKillFocus = false;  // selected rows keep their focused look
    std::uint64_t m_fixedFontColumns = 0;  // bit n: column n in the fixed-pitch font (n < 64)

    // The owner's colours of a row; use comes back false for none. A
    // focused-row background other than 0 replaces the highlight of the
    // row that holds the focus.
    virtual void GetItemColors(int row, bool& use, QColor& background, QColor& focusedBackground);

    // Width of the column from its longest text among the visible rows.
    void AutoSizeColumn(int column);
    // Up arrow for direction 1, down arrow otherwise; column -1 removes it.
    void SetSortArrow(int column, int direction);

    int RowsPerPage() const;
    // Scrolls the row into view now, even right after the row count grew.
    void EnsureRowVisible(int row);
    void SelectOnly(int row);

Q_SIGNALS:
    // The rows first..last are about to be painted.
    void cacheHint(int first, int last);
    void listScroll();
    void listSelection();

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    bool viewportEvent(QEvent* event) override;

private:
    void post(void (CVirtualListCtrl::*signal)());

    int lastSelectedRow_ = -1;
};
