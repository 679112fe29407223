/*
 * Presents a CurveConfig to Qt views as a flat table. The cells stay in the configuration; the
 * model itself keeps just the vertical header numbers and the set of read-only columns. Edits from
 * a view pass through flags and setData into the configuration. Rows should be added and removed
 * through the model, which keeps the header numbers in step, while code that changes the
 * configuration directly has to call reload, rowChanged or cellChanged so that views notice.
 */
#include "tables/curve_config_model.h"

#include "tables/table_cells.h"

namespace {

// Text written to these columns through setData is refused, and flags does not mark them editable.
bool isComboColumn(int column)
{
    return column == ColNet || column == ColBaud || column == ColPos || column == ColDataType || column == ColIntMot ||
           column == ColAxis;
}

// ColBtr is missing here because whether it can be edited depends on the row, which flags asks for
// separately.
bool isTypedColumn(int column)
{
    return column == ColName || column == ColId || column == ColMask || column == ColUnit;
}

Qt::Alignment cellAlignment(int column)
{
    switch (column) {
    case ColName:
    case ColUnit:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case ColBtr:
        return Qt::AlignCenter;
    case ColId:
    case ColId29:
    case ColPos:
    case ColMask:
    case ColScale:
    case ColOffset:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

// For kind "num", a text that cellDouble cannot read passes, as does a number from 0 upwards, so
// 500 is accepted and -1 is not. Kind "btr" takes any text, other kinds take none.
bool acceptableBtrText(const QString& kind, const QString& text)
{
    if (kind == QLatin1String("num")) {
        bool ok = false;
        const double rate = cellDouble(text, &ok);
        return !ok || rate >= 0.0;
    }
    return kind == QLatin1String("btr");
}

CurveConfigModel::CurveConfigModel(CurveConfig& config, const IFTooltipTextGenerator* tooltips, QObject* parent)
    : QAbstractTableModel(parent), config_(config), tooltips_(tooltips)
{
    for (int row = 0; row < config_.rowCount(); ++row)
        headerNumbers_.append(QString::number(row + 1));
}

int CurveConfigModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a cell, and cells have no children; Qt expects 0 for them in a flat
    // table.
    return parent.isValid() ? 0 : config_.rowCount();
}

int CurveConfigModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kConfigColumnCount;
}

QVariant CurveConfigModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The colour cell shows no text; its colour is delivered through the background and user
        // roles below.
        return column == ColColor ? QString() : config_.cellText(row, column);
    case Qt::BackgroundRole:
    case Qt::UserRole:
        if (column == ColColor)
            return config_.rowColor(row);
        return {};
    case Qt::CheckStateRole:
        if (column == ColId29)
            return config_.is29BitId(row) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ToolTipRole:
        return tooltips_ ? tooltips_->tooltipText(row, column) : QVariant();
    case Qt::TextAlignmentRole:
        return int(cellAlignment(column));
    default:
        return {};
    }
}

// True means that the cell now holds the value, even when nothing had to change; dataChanged is
// sent only after an actual write.
bool CurveConfigModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int row = index.row();
    const int column = index.column();
    if (role == Qt::CheckStateRole && column == ColId29) {
        const bool on = value.toInt() != Qt::Unchecked;
        if (on == config_.is29BitId(row))
            return true;
        config_.set29BitId(row, on);
    } else if (role == Qt::EditRole || role == Qt::DisplayRole) {
        const QString text = value.toString();
        // Checks against the kind stored in the same row, before anything is written.
        if (column == ColBtr && !acceptableBtrText(config_.cellText(row, ColBtrKind), text))
            return false;
        // Two cases end here without a write: colour and combo columns answer false, while
        // unchanged text in another column answers true.
        if (column == ColColor || isComboColumn(column) || text == config_.cellText(row, column))
            return column != ColColor && !isComboColumn(column);
        config_.setCellText(row, column, text);
    } else {
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags CurveConfigModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int column = index.column();
    // A read-only column can still be selected but loses both text editing and its check box.
    if (readOnly_.contains(column))
        return f;
    if (isTypedColumn(column) || (column == ColBtr && config_.btrCellEditable(index.row())))
        f |= Qt::ItemIsEditable;
    if (column == ColId29)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant CurveConfigModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole)
            return configColumnHeader(section);
        return {};
    }
    // value returns an empty string for a section outside the list, so a query beyond the last row
    // does no harm.
    if (role == Qt::DisplayRole)
        return headerNumbers_.value(section);
    if (role == Qt::DecorationRole)
        return dragHandleIcon();
    return {};
}

bool CurveConfigModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    // Only the numbers beside existing rows can be changed; horizontal titles come from
    // configColumnHeader.
    if (orientation != Qt::Vertical || role != Qt::DisplayRole || section < 0 || section >= headerNumbers_.size())
        return false;
    headerNumbers_[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

// The header number is the caller's choice and need not be row + 1. Table and number list both
// change between the begin and end calls, as Qt requires for views to stay consistent.
void CurveConfigModel::insertConfigRow(int row, int headerNumber)
{
    beginInsertRows({}, row, row);
    config_.addCurveRow(row);
    headerNumbers_.insert(row, QString::number(headerNumber));
    endInsertRows();
}

void CurveConfigModel::removeConfigRow(int row)
{
    // Has to come before beginRemoveRows, which must not announce a row that does not exist.
    if (row < 0 || row >= config_.rowCount())
        return;
    beginRemoveRows({}, row, row);
    config_.removeTableRow(row);
    headerNumbers_.removeAt(row);
    endRemoveRows();
}

void CurveConfigModel::clearConfigRows()
{
    beginResetModel();
    config_.clearTable();
    headerNumbers_.clear();
    endResetModel();
}

// For use after the configuration was changed from outside: views drop what they know, and the
// rows are numbered from 1 again, which discards numbers set through setHeaderData or
// insertConfigRow.
void CurveConfigModel::reload()
{
    beginResetModel();
    headerNumbers_.clear();
    for (int row = 0; row < config_.rowCount(); ++row)
        headerNumbers_.append(QString::number(row + 1));
    endResetModel();
}

// Announces the whole row, from the first to the last column; a row outside the table is ignored.
void CurveConfigModel::rowChanged(int row)
{
    if (row >= 0 && row < config_.rowCount())
        emit dataChanged(index(row, 0), index(row, kConfigColumnCount - 1));
}

void CurveConfigModel::cellChanged(int row, int column)
{
    if (row >= 0 && row < config_.rowCount())
        emit dataChanged(index(row, column), index(row, column));
}

// Sends no signal; the change shows when a view next asks for the flags.
void CurveConfigModel::setColumnReadOnly(int column, bool readOnly)
{
    if (readOnly)
        readOnly_.insert(column);
    else
        readOnly_.remove(column);
}
