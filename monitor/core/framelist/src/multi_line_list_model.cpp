/*
 * Feeds a Qt table view with entries that hold several text lines per column, showing one row
 * while collapsed and one row per line while expanded. Text goes into the item first; the matching
 * cells are then copied from it, and the view reads those copies. A main row points to its item,
 * while a continuation row has no item and carries its distance from the main row. Item numbers
 * count main rows only, so they differ from row numbers as soon as something is expanded. The row
 * list borrows its items from a separate owning list.
 */
#include "framelist/multi_line_list_model.h"

#include <algorithm>

namespace {

// A text with 100 cuts becomes 101 lines at most.
constexpr int kMaxLineCuts = 100;

QStringList emptyCells(int count)
{
    QStringList cells;
    cells.reserve(count);
    for (int column = 0; column < count; ++column)
        cells.append(QString());
    return cells;
}

}  // namespace

// The total only grows, so a shorter text set later does not lower it. The shown count follows
// only while collapsed: expanded, it must stay equal to the rows on screen, because collapsing
// removes exactly that many. With 3 lines expanded, a call with 5 gives total 5 and shown 3 until
// the collapse.
void CMultiLineItem::SetLineCount(std::uint32_t n)
{
    if (n > totalLineCount)
        totalLineCount = n;
    if (!expanded())
        shownLineCount = totalLineCount;
}

// Splits at line feeds, so "a\nb" gives two lines and an empty text gives one empty line.
void CMultiLineItem::SetColumnText(std::uint32_t column, const QString& text)
{
    if (column >= kColumns)
        return;
    QStringList lines;
    QString rest = text;
    // After the last cut, further line feeds stay in the last line.
    for (int cut = 0; cut < kMaxLineCuts; ++cut) {
        const int feed = rest.indexOf(QLatin1Char('\n'));
        if (feed < 0)
            break;
        lines.append(rest.left(feed));
        rest.remove(0, feed + 1);
    }
    lines.append(rest);
    SetColumnLines(column, lines);
}

void CMultiLineItem::SetColumnLines(std::uint32_t column, const QStringList& lines)
{
    if (column >= kColumns)
        return;
    columnLines[column] = lines;
    SetLineCount(std::uint32_t(lines.size()));
}

QString CMultiLineItem::GetLineText(std::uint32_t line, std::uint32_t column) const
{
    // Columns of one item may have different numbers of lines; the shorter ones yield blanks for
    // the remaining rows.
    if (line >= shownLineCount || column >= kColumns || line >= std::uint32_t(columnLines[column].size()))
        return {};
    return columnLines[column][int(line)];
}

QString CMultiLineItem::JoinColumnLines(std::uint32_t column, const QString& separator) const
{
    return column < kColumns ? columnLines[column].join(separator) : QString();
}

void CMultiLineItem::setExpanded(bool on)
{
    if (on) {
        flags |= kExpanded;
    } else {
        flags &= ~kExpanded;
        // Lines that arrived while expanded count from now on, so the next expansion inserts rows
        // for them too.
        shownLineCount = totalLineCount;
    }
}

CMultiLineListModel::CMultiLineListModel(QObject* parent) : QAbstractTableModel(parent)
{ }

CMultiLineListModel::~CMultiLineListModel() = default;

void CMultiLineListModel::SetColumns(const QStringList& headers)
{
    beginResetModel();
    headers_ = headers;
    // Cells are carried over by position, not by heading: surplus ones are dropped and new columns
    // start empty.
    for (Row& row : rows_) {
        QStringList cells = emptyCells(int(headers_.size()));
        for (int column = 0; column < std::min(cells.size(), row.cells.size()); ++column)
            cells[column] = row.cells[column];
        row.cells = cells;
    }
    endResetModel();
}

// The new item goes in front of the one that now has this number. A negative number or one past
// the end appends. Inserting at a main row never splits another item's continuation rows.
bool CMultiLineListModel::InsertMultiLineItem(int item)
{
    int row = ItemToRow(item);
    if (row < 0)
        row = int(rows_.size());
    items_.push_back(std::make_unique<CMultiLineItem>());
    beginInsertRows({}, row, row);
    Row inserted;
    inserted.item = items_.back().get();
    inserted.cells = emptyCells(int(headers_.size()));
    rows_.insert(rows_.begin() + row, std::move(inserted));
    endInsertRows();
    return true;
}

void CMultiLineListModel::DeleteAllMultiLineItems()
{
    beginResetModel();
    // Rows hold plain pointers into the item list, so they go first.
    rows_.clear();
    items_.clear();
    endResetModel();
}

bool CMultiLineListModel::SetItemColumnText(int item, int column, const QString& text)
{
    CMultiLineItem* entry = itemAt(item);
    if (!entry || column < 0 || column >= int(CMultiLineItem::kColumns))
        return false;
    entry->SetColumnText(std::uint32_t(column), text);
    // False can also mean that the column has no heading; the item has stored the text even then.
    return refreshItemColumn(item, column);
}

bool CMultiLineListModel::SetItemColumnLines(int item, int column, const QStringList& lines)
{
    CMultiLineItem* entry = itemAt(item);
    if (!entry || column < 0 || column >= int(CMultiLineItem::kColumns))
        return false;
    if (lines.isEmpty())
        entry->columnLines[std::size_t(column)].clear();
    else
        entry->SetColumnLines(std::uint32_t(column), lines);
    return refreshItemColumn(item, column);
}

bool CMultiLineListModel::SetItemLineCount(int item, std::uint32_t count)
{
    CMultiLineItem* entry = itemAt(item);
    if (!entry)
        return false;
    entry->SetLineCount(count);
    return true;
}

void CMultiLineListModel::SetItemExpanded(int item, bool expanded)
{
    const CMultiLineItem* entry = itemAt(item);
    if (entry && entry->expanded() != expanded)
        ToggleRow(ItemToRow(item));
}

void CMultiLineListModel::ExpandAll()
{
    // Continuation rows are not counted as items, so the numbers and the count stay valid while
    // rows are inserted during the loop.
    for (int item = 0; item < GetMultiLineItemCount(); ++item) {
        if (itemAt(item)->shownLineCount > 1)
            SetItemExpanded(item, true);
    }
}

void CMultiLineListModel::CollapseAll()
{
    for (int item = 0; item < GetMultiLineItemCount(); ++item)
        SetItemExpanded(item, false);
}

int CMultiLineListModel::GetMultiLineItemCount() const
{
    return int(std::count_if(rows_.begin(), rows_.end(), [](const Row& row) { return row.item != nullptr; }));
}

// Steps back from a continuation row to its main row, then counts main rows up to there. With an
// expanded item of three lines on rows 0 to 2, row 2 gives item 0 and row 3 gives item 1.
int CMultiLineListModel::RowToItem(int row) const
{
    if (row < 0 || row >= int(rows_.size()))
        return -1;
    const int mainRow = row - rows_[std::size_t(row)].continuation;
    int item = -1;
    for (int r = 0; r <= mainRow; ++r) {
        if (rows_[std::size_t(r)].item)
            ++item;
    }
    return item;
}

int CMultiLineListModel::ItemToRow(int item) const
{
    // Each item has one main row, so there can't be more items than rows.
    if (item < 0 || item >= int(rows_.size()))
        return -1;
    int seen = -1;
    for (int row = 0; row < int(rows_.size()); ++row) {
        if (rows_[std::size_t(row)].item && ++seen == item)
            return row;
    }
    return -1;
}

QStringList CMultiLineListModel::GetItemColumnLines(int item, int column) const
{
    QStringList lines;
    if (const CMultiLineItem* entry = itemAt(item); entry && column >= 0) {
        for (std::uint32_t line = 0; line < entry->shownLineCount; ++line)
            lines.append(entry->GetLineText(line, std::uint32_t(column)));
    }
    return lines;
}

// A main row gives its shown line count, a continuation row its negated distance from the main
// row, and a row out of range 0.
int CMultiLineListModel::GetRowKind(int row) const
{
    if (row < 0 || row >= int(rows_.size()))
        return 0;
    const Row& entry = rows_[std::size_t(row)];
    return entry.item ? int(entry.item->shownLineCount) : -entry.continuation;
}

void CMultiLineListModel::ToggleRow(int row)
{
    if (!isMainRow(row))
        return;
    CMultiLineItem& item = *rows_[std::size_t(row)].item;
    const int lines = int(item.shownLineCount);
    // The rows themselves tell the state: a main row followed by another main row or by the end
    // has nothing open below it.
    const bool collapsed = row + 1 == int(rows_.size()) || isMainRow(row + 1);
    if (collapsed) {
        for (int column = 0; column < int(headers_.size()); ++column) {
            for (int k = 1; k < lines; ++k) {
                const int below = row + k;
                // The first column inserts the missing rows and later columns find them by their
                // number. For row 4 with 3 lines, column 0 inserts rows 5 and 6, and column 1 only
                // fills their cells.
                if (below >= int(rows_.size()) || rows_[std::size_t(below)].continuation != k)
                    insertEmptyRow(below);
                rows_[std::size_t(below)].continuation = k;
                setCell(below, column, item.GetLineText(std::uint32_t(k), std::uint32_t(column)));
            }
        }
        if (lines > 1)
            item.setExpanded(true);
    } else if (lines > 1) {
        // Qt's range includes its last row, while erase stops before its end. For row 4 with 3
        // lines both cover rows 5 and 6.
        beginRemoveRows({}, row + 1, row + lines - 1);
        rows_.erase(rows_.begin() + row + 1, rows_.begin() + row + lines);
        endRemoveRows();
        item.setExpanded(false);
    }
    // The tree box of the main row changes with the state.
    Q_EMIT dataChanged(index(row, 0), index(row, std::max(0, int(headers_.size()) - 1)));
}

int CMultiLineListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int CMultiLineListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(headers_.size());
}

QVariant CMultiLineListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& row = rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return index.column() < row.cells.size() ? row.cells[index.column()] : QString();
    case RowKindRole:
        return GetRowKind(index.row());
    case ItemExpandedRole:
        // Continuation rows belong to an expanded item, so they answer true.
        return row.item ? row.item->expanded() : true;
    case JoinedTextRole:
        return row.item ? row.item->JoinColumnLines(std::uint32_t(index.column()), QStringLiteral(" | ")) : QString();
    default:
        return {};
    }
}

QVariant CMultiLineListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
        return headers_[section];
    return {};
}

CMultiLineItem* CMultiLineListModel::itemAt(int item) const
{
    const int row = ItemToRow(item);
    return row < 0 ? nullptr : rows_[std::size_t(row)].item;
}

bool CMultiLineListModel::isMainRow(int row) const
{
    return row >= 0 && row < int(rows_.size()) && rows_[std::size_t(row)].item;
}

// Copies one column from the item to the rows on screen without inserting or removing any.
bool CMultiLineListModel::refreshItemColumn(int item, int column)
{
    const int mainRow = ItemToRow(item);
    if (mainRow < 0 || column >= int(headers_.size()))
        return false;
    const CMultiLineItem& entry = *rows_[std::size_t(mainRow)].item;
    setCell(mainRow, column, entry.GetLineText(0, std::uint32_t(column)));
    if (!entry.expanded())
        return true;
    int last = mainRow;
    // The distance check ends the loop at the next main row.
    for (int row = mainRow + 1; row < int(rows_.size()) && rows_[std::size_t(row)].continuation == row - mainRow;
         ++row) {
        setCell(row, column, entry.GetLineText(std::uint32_t(row - mainRow), std::uint32_t(column)));
        last = row;
    }
    // More lines than rows on screen: the last row says so.
    if (entry.totalLineCount > std::uint32_t(last - mainRow + 1))
        setCell(last, column, QStringLiteral("..."));
    return true;
}

void CMultiLineListModel::insertEmptyRow(int row)
{
    beginInsertRows({}, row, row);
    Row inserted;
    inserted.cells = emptyCells(int(headers_.size()));
    rows_.insert(rows_.begin() + row, std::move(inserted));
    endInsertRows();
}

// The row must exist; a column beyond the row's cells is ignored.
void CMultiLineListModel::setCell(int row, int column, const QString& text)
{
    QStringList& cells = rows_[std::size_t(row)].cells;
    if (column >= cells.size())
        return;
    cells[column] = text;
    Q_EMIT dataChanged(index(row, column), index(row, column));
}
