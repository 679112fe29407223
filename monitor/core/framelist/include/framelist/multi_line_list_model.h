#pragma once

// The rows of a list whose items may hold several lines per column. A
// collapsed item is one row; expanding it inserts one continuation row per
// further line. Items are addressed by item index (main rows only), rows by
// list row.

#include <QAbstractTableModel>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// One item of the list: the lines of each of its (at most four) columns.
class CMultiLineItem {
public:
    static constexpr std::uint32_t kColumns = 4;

    // Raises the total line count to n when n is greater; a collapsed item
    // shows them all.
    void SetLineCount(std::uint32_t n);
    // Splits text at line feeds into the column's lines.
    void SetColumnText(std::uint32_t column, const QString& text);
    void SetColumnLines(std::uint32_t column, const QStringList& lines);
    // Empty past the shown lines, the column's lines, or column 4 and beyond.
    QString GetLineText(std::uint32_t line, std::uint32_t column) const;
    QString JoinColumnLines(std::uint32_t column, const QString& separator) const;

    bool expanded() const { return flags & kExpanded; }
    void setExpanded(bool on);

    std::uint32_t shownLineCount = 1;  // rows of the item while expanded
    std::uint32_t totalLineCount = 1;  // the most lines ever set in a column; only grows
    std::uint32_t columnCount = kColumns;
    std::uint32_t flags = 0;
    std::array<QStringList, kColumns> columnLines;

private:
    static constexpr std::uint32_t kExpanded = 0x1;
};

class CMultiLineListModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    // The item of a row, for painting: its main row, its shown and total
    // lines and, for a collapsed item, the joined lines of a column.
    enum Role { RowKindRole = Qt::UserRole + 1, JoinedTextRole, ItemExpandedRole };

    explicit CMultiLineListModel(QObject* parent = nullptr);
    ~CMultiLineListModel() override;

    void SetColumns(const QStringList& headers);

    bool InsertMultiLineItem(int item);
    void DeleteAllMultiLineItems();
    bool SetItemColumnText(int item, int column, const QString& text);
    // An empty list only empties the column and leaves the line count alone.
    bool SetItemColumnLines(int item, int column, const QStringList& lines);
    bool SetItemLineCount(int item, std::uint32_t count);
    void SetItemExpanded(int item, bool expanded);
    void ExpandAll();
    void CollapseAll();

    int GetMultiLineItemCount() const;
    int RowToItem(int row) const;
    int ItemToRow(int item) const;
    QStringList GetItemColumnLines(int item, int column) const;
    // 0 outside the list, -k for the k-th continuation row, the item's
    // shown line count for a main row.
    int GetRowKind(int row) const;
    // Expands or collapses the item at a main row.
    void ToggleRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row {
        CMultiLineItem* item = nullptr;  // the item a main row shows
        int continuation = 0;  // k for the k-th continuation row
        QStringList cells;
    };

    CMultiLineItem* itemAt(int item) const;
    bool isMainRow(int row) const;
    bool refreshItemColumn(int item, int column);
    void insertEmptyRow(int row);
    void setCell(int row, int column, const QString& text);

    QStringList headers_;
    std::vector<Row> rows_;
    std::vector<std::unique_ptr<CMultiLineItem>> items_;  // owned, in no order
};
