/*
 * Backs a table view with rows of cell texts, each row carrying one extra number, and supplies the
 * fixed titles and widths of the columns. Rows enter through insertRow, also by way of addRow, and
 * setText fills their cells afterwards; these calls and clear() tell attached views what changed.
 * Display types sit in a separate array indexed by row number and change silently. Clearing or
 * inserting rows therefore neither resets nor shifts them, and the caller has to keep them in
 * step.
 */
#include "dictora/object_list_model.h"

#include "dictora/names.h"

#include <algorithm>

namespace dictora {
namespace {

struct ColumnSpec {
    const char* title;
    int width;
};

constexpr std::array<ColumnSpec, kColumnCount> kColumns{{
    {"sub", 30},
    {"size", 30},
    {"Hex", 67},
    {"long unsigned", 83},
    {"long signed", 83},
    {"hi uns", 53},
    {"low uns", 53},
    {"hi sig", 53},
    {"low sig", 53},
    {"FLOAT", 70},
    {"Visible String$", 173},
}};

bool isColumn(int column)
{
    return column >= 0 && column < kColumnCount;
}

Qt::Alignment alignmentOf(int column)
{
    return (column == kColText ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
}

}  // namespace

QString columnTitle(int column)
{
    return isColumn(column) ? QString::fromLatin1(kColumns[size_t(column)].title) : QString();
}

int columnWidth(int column)
{
    return isColumn(column) ? kColumns[size_t(column)].width : 0;
}

ObjectListModel::ObjectListModel(QObject* parent) : QAbstractTableModel(parent)
{
    displayTypes_.fill(kNoRow);
}

int ObjectListModel::rowCount(const QModelIndex& parent) const
{
    // Qt asks for the children of a cell with a valid parent; a table has none, so the answer must
    // be 0.
    return parent.isValid() ? 0 : int(rows_.size());
}

int ObjectListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ObjectListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || !isColumn(index.column())) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(alignmentOf(index.column()));
    case Qt::UserRole:
        return itemData(index.row());
    default:
        return {};
    }
}

QVariant ObjectListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !isColumn(section)) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return columnTitle(section);
    }
    if (role == Qt::TextAlignmentRole) {
        return int(alignmentOf(section));
    }
    return {};
}

void ObjectListModel::clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int ObjectListModel::addRow(const QString& first, int itemData)
{
    const int at = rowCount();
    insertRow(at, first, itemData);
    return at;
}

void ObjectListModel::insertRow(int row, const QString& first, int itemData)
{
    // Pulls the position to the nearest end before views hear of it: with 3 rows, 9 becomes 3 and
    // -1 becomes 0.
    row = std::clamp(row, 0, rowCount());
    beginInsertRows({}, row, row);
    ObjectRow added;
    added.text[kColSub] = first;
    added.itemData = itemData;
    rows_.insert(rows_.begin() + row, std::move(added));
    endInsertRows();
}

void ObjectListModel::setText(int row, int column, const QString& text)
{
    // at() checks both numbers; a negative one turns into a huge size_t and fails the same check.
    QString& cell = rows_.at(size_t(row)).text.at(size_t(column));
    // Writing the same text again emits nothing, so views are not made to repaint.
    if (cell == text) {
        return;
    }
    cell = text;
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

int ObjectListModel::DisplayType(int row) const
{
    // Rows beyond the array answer kNoRow, just as setDisplayType ignores them.
    return row >= 0 && row < kDisplayTypeRows ? displayTypes_[size_t(row)] : kNoRow;
}

void ObjectListModel::setDisplayType(int row, int type)
{
    if (row >= 0 && row < kDisplayTypeRows) {
        displayTypes_[size_t(row)] = type;
    }
}

void ObjectListModel::setAllDisplayTypes(int type)
{
    displayTypes_.fill(type);
}

}  // namespace dictora
