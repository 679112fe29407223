/*
 * Shows the rows of an IdTable in a sortable widget with a check mark per row. showRows rebuilds
 * the cells and stores the source row in the hexadecimal identifier cell, so tableRow can still
 * find it after sorting has moved the row. Identifier, frame count and FD flag are also stored as
 * cell data, which lets the getters read them without parsing text. Code that fills cells or
 * changes marks blocks the widget's signals, so cellChanged is left for the user's own clicks.
 */
#include "table_can_data.h"

#include <algorithm>

#include <QHeaderView>

using replay::IdTable;

namespace {
// Qt::UserRole in the same cell already holds the identifier, so the source row takes the next
// role.
constexpr int kTableRowRole = Qt::UserRole + 1;
constexpr Qt::ItemFlags kCheckFlags = Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
}  // namespace

TableCanData::TableCanData(QWidget* parent, const Pictures& pictures) : QTableWidget(parent), pictures_(pictures)
{
    setObjectName(QStringLiteral("tableCanData"));
    setSelectionMode(QAbstractItemView::NoSelection);
    setRowCount(0);
    setColumnCount(replay::kIdColumnCount);
    horizontalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setHorizontalHeaderLabels(IdTable::columnTitles());
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TableCanData::slotHeaderClicked);
    horizontalHeader()->setSectionResizeMode(replay::kColumnPicture, QHeaderView::Fixed);
    setColumnWidth(replay::kColumnPicture, 20);
    setColumnWidth(replay::kColumnIdHex, 70);
    setColumnWidth(replay::kColumnIdDec, 70);
    setColumnWidth(replay::kColumnEnable, 22);
    for (int column = replay::kColumnCount; column < replay::kIdColumnCount; ++column)
        setColumnWidth(column, 60);
    QFont bold = horizontalHeaderItem(replay::kColumnEnable)->font();
    bold.setBold(true);
    horizontalHeaderItem(replay::kColumnEnable)->setFont(bold);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TableCanData::setCellText(int row, int column, const QString& text)
{
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsEnabled);
    cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setItem(row, column, cell);
}

void TableCanData::showRows(const IdTable& table, bool logHasFd)
{
    // Otherwise setItem would emit cellChanged for the cells being filled in.
    const QSignalBlocker blocker(this);
    // With sorting on, setting a cell of the sorted column could move the row at once, and the
    // cells that follow would land in another row.
    setSortingEnabled(false);
    clearContents();
    setRowCount(table.rowCount());
    for (int row = 0; row < table.rowCount(); ++row) {
        auto* id = new QTableWidgetItem(table.cellText(row, replay::kColumnIdHex));
        id->setData(Qt::UserRole, table.rowId(row));
        id->setData(kTableRowRole, row);
        setItem(row, replay::kColumnIdHex, id);
        const QPixmap& picture = table.isEventRow(row)      ? pictures_.event
                                 : table.isExtendedRow(row) ? pictures_.extended
                                                            : pictures_.standard;
        auto* pictureItem = new QTableWidgetItem;
        pictureItem->setData(Qt::DecorationRole, picture);
        pictureItem->setFlags(Qt::ItemIsEnabled);
        setItem(row, replay::kColumnPicture, pictureItem);
        auto* check = new QTableWidgetItem;
        // Event rows get no flags at all, so their mark is visible but cannot be clicked.
        check->setFlags(table.isEventRow(row) ? Qt::NoItemFlags : kCheckFlags);
        check->setCheckState(table.isRowEnabled(row) ? Qt::Checked : Qt::Unchecked);
        setItem(row, replay::kColumnEnable, check);
        for (int column = replay::kColumnIdDec; column < replay::kIdColumnCount; ++column) {
            if (column == replay::kColumnEnable)
                continue;
            setCellText(row, column, table.cellText(row, column));
        }
        // These cells exist only after the loop above has created them, so the order must stay.
        item(row, replay::kColumnCount)->setData(Qt::UserRole, table.frameCount(row));
        item(row, replay::kColumnFd)->setData(Qt::UserRole, table.hasFd(row));
    }
    // A log without FD frames hides the FD columns; their cells are filled all the same.
    for (int column = 0; column < replay::kIdColumnCount; ++column)
        if (IdTable::isFdColumn(column))
            setColumnHidden(column, !logHasFd);
    // Long 29-bit identifiers widen their columns rather than be cut off.
    for (const int column : {replay::kColumnIdHex, replay::kColumnIdDec})
        setColumnWidth(column, std::max(70, sizeHintForColumn(column)));
    horizontalHeader()->setSortIndicatorShown(false);
    // Section -1 stands for no column. It has to be set before sorting is enabled, since that
    // sorts at once by the indicator and would lose the table's own order.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    // The new cells carry the editable flags. If this still said false, setMarksEditable(false)
    // would return early and leave the marks clickable.
    editable_ = true;
}

void TableCanData::showMarks(const IdTable& table)
{
    const QSignalBlocker blocker(this);
    // Walks the widget's rows and looks up each mark by its source row, so it works in whatever
    // order the user has sorted.
    for (int row = 0; row < rowCount(); ++row)
        if (QTableWidgetItem* check = item(row, replay::kColumnEnable))
            check->setCheckState(table.isRowEnabled(tableRow(row)) ? Qt::Checked : Qt::Unchecked);
}

void TableCanData::setMarksEditable(bool editable)
{
    if (editable == editable_)
        return;
    editable_ = editable;
    const QSignalBlocker blocker(this);
    for (int row = 0; row < rowCount(); ++row) {
        QTableWidgetItem* check = item(row, replay::kColumnEnable);
        // Event rows keep their empty flags; otherwise unlocking would make their marks clickable.
        if (!check || isEventRow(row))
            continue;
        // Without ItemIsEnabled the mark is greyed and ignores clicks but keeps its state.
        check->setFlags(editable ? kCheckFlags : Qt::ItemIsUserCheckable);
    }
}

// Maps a widget row to its IdTable row: after sorting, row 0 may return 7. A row without an
// identifier cell returns its own number.
int TableCanData::tableRow(int row) const
{
    const QTableWidgetItem* id = item(row, replay::kColumnIdHex);
    return id ? id->data(kTableRowRole).toInt() : row;
}

bool TableCanData::isRowEnabled(int row) const
{
    const QTableWidgetItem* check = item(row, replay::kColumnEnable);
    // A missing mark counts as enabled, whereas the getters below answer a missing cell with 0,
    // false or an empty text.
    return !check || check->checkState() != Qt::Unchecked;
}

std::uint32_t TableCanData::rowId(int row) const
{
    const QTableWidgetItem* id = item(row, replay::kColumnIdHex);
    return id ? id->data(Qt::UserRole).toUInt() : 0;
}

std::uint32_t TableCanData::frameCount(int row) const
{
    const QTableWidgetItem* count = item(row, replay::kColumnCount);
    return count ? count->data(Qt::UserRole).toUInt() : 0;
}

bool TableCanData::hasFd(int row) const
{
    const QTableWidgetItem* fd = item(row, replay::kColumnFd);
    return fd && fd->data(Qt::UserRole).toBool();
}

QString TableCanData::cellText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void TableCanData::slotHeaderClicked(int column)
{
    // The picture and enable columns show no sort arrow; the main window uses a click on the
    // enable header to toggle the marks.
    horizontalHeader()->setSortIndicatorShown(column != replay::kColumnPicture && column != replay::kColumnEnable);
}
