/*
 * Shows the curves of a configuration as a table of readouts, one row a curve. The model keeps
 * readout texts, out-of-range marks and row header numbers in three lists of equal length; name,
 * unit, style, colour and enable state are read from the shared CurveConfig on demand. A write
 * changes the configuration or a list first and then announces the cell through dataChanged, and
 * the view turns one-cell announcements into its own cellChanged signal. The view also puts a
 * combo box on the style cell of a row once the model has that row. The configuration row has to
 * exist before its description row is inserted.
 */
#include "tables/table_plot_description.h"

#include <QFont>
#include <QHeaderView>

#include "config/curve_config.h"
#include "tables/table_cells.h"
#include "tables/table_plot_config.h"

namespace {

// Indexed by the description column number, so the order here must match the Desc constants: "En"
// has to stand at DescEnable.
const char* const kHeaders[kDescriptionColumnCount] = {
    "Col", "Name", "En", "Raw Value", "Current Value", "Time", "Cnt", "Unit", "Style", "M1", "M2",
};

}  // namespace

CurveDescriptionModel::CurveDescriptionModel(CurveConfig& config, QObject* parent)
    : QAbstractTableModel(parent), config_(config)
{ }

int CurveDescriptionModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(readouts_.size());
}

int CurveDescriptionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kDescriptionColumnCount;
}

// Picks the source by column: style, name and unit come from the configuration, the rest from
// readouts_. Colour and enable give an empty text because data() shows them through other roles.
QString CurveDescriptionModel::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= kDescriptionColumnCount)
        return {};
    switch (column) {
    case DescStyle: {
        static const char* const styles[] = {"Steps", "Lines", "Sticks"};
        const int style = config_.styleIndex(row);
        // A style outside 0..2 gives an empty text instead of reading past the array.
        return style >= 0 && style < 3 ? QString::fromLatin1(styles[style]) : QString();
    }
    case DescName:
        return config_.nameText(row);
    case DescUnit:
        return config_.unitText(row);
    case DescColor:
    case DescEnable:
        return {};
    default:
        return readouts_[std::size_t(row)][std::size_t(column)];
    }
}

// Marks the current value cell, which data() then paints red with a tooltip. An unchanged mark
// returns early, so repeated calls with the same state cause no repaint and no cellChanged.
void CurveDescriptionModel::setOutOfRange(int row, bool outside)
{
    if (row < 0 || row >= rowCount() || outOfRange_[std::size_t(row)] == outside)
        return;
    outOfRange_[std::size_t(row)] = outside;
    emit dataChanged(index(row, DescCurrentValue), index(row, DescCurrentValue));
}

void CurveDescriptionModel::setText(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= kDescriptionColumnCount || column == DescStyle ||
        column == DescColor || column == DescEnable)
        return;
    // Name and unit are the configuration row's own; a write only shows them anew.
    if (column == DescName || column == DescUnit) {
        cellChanged(row, column);
        return;
    }
    // Readout cells announce real changes alone; writing the same text again is silent.
    QString& cell = readouts_[std::size_t(row)][std::size_t(column)];
    if (cell == text)
        return;
    cell = text;
    cellChanged(row, column);
}

QVariant CurveDescriptionModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return text(row, column);
    case Qt::BackgroundRole:
        // The column test comes first, so an invalid index with row -1 does not reach the list
        // access.
        if (column == DescCurrentValue && outOfRange_[std::size_t(row)])
            return QColor(Qt::red);
        return column == DescColor ? QVariant(config_.rowColor(row)) : QVariant();
    // Gives callers the row colour as data, without the red that the background role may return
    // for another column.
    case Qt::UserRole:
        return column == DescColor ? QVariant(config_.rowColor(row)) : QVariant();
    case Qt::ToolTipRole:
        if (column == DescCurrentValue && outOfRange_[std::size_t(row)])
            return tr("curve has values out of viewport range");
        return {};
    case Qt::CheckStateRole:
        if (column == DescEnable)
            return config_.isCurveEnabled(row) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (column == DescName || column == DescStyle || column >= DescMarker1)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool CurveDescriptionModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != DescEnable)
        return false;
    // Anything but Unchecked counts as on, so a partially checked value enables the curve too.
    const bool on = value.toInt() != Qt::Unchecked;
    if (on != config_.isCurveEnabled(index.row())) {
        config_.setCurveEnabled(index.row(), on);
        emit dataChanged(index, index);
    }
    // Also true when the state was already right: the request is fulfilled, though no signal is
    // sent.
    return true;
}

Qt::ItemFlags CurveDescriptionModel::flags(const QModelIndex& index) const
{
    if (index.column() == DescEnable)
        return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled;
}

QVariant CurveDescriptionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // value() gives an empty string for a section outside the list, so no range check is
        // needed here.
        if (role == Qt::DisplayRole)
            return headerNumbers_.value(section);
        if (role == Qt::DecorationRole)
            return dragHandleIcon();
        return {};
    }
    if (section < 0 || section >= kDescriptionColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kHeaders[section]);
    if (role == Qt::ToolTipRole && section == DescEnable)
        return tr("Enable curve visible");
    if (role == Qt::FontRole && section == DescEnable) {
        QFont bold;
        bold.setWeight(QFont::Bold);
        return bold;
    }
    return {};
}

bool CurveDescriptionModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    // The size of headerNumbers_ bounds the section, so a header text can be replaced but not
    // added this way.
    if (orientation != Qt::Vertical || role != Qt::DisplayRole || section < 0 || section >= headerNumbers_.size())
        return false;
    headerNumbers_[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

void CurveDescriptionModel::insertDescriptionRow(int row, int headerNumber)
{
    // beginInsertRows needs a position from 0 to rowCount(). With 3 rows, 7 becomes 3 and appends,
    // -1 becomes 0.
    row = std::clamp(row, 0, rowCount());
    beginInsertRows({}, row, row);
    // All three lists must grow at the same position between begin and end; otherwise marks and
    // header numbers would belong to the wrong curve.
    readouts_.insert(readouts_.begin() + row, Readouts{});
    outOfRange_.insert(outOfRange_.begin() + row, false);
    headerNumbers_.insert(row, QString::number(headerNumber));
    endInsertRows();
}

void CurveDescriptionModel::removeDescriptionRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    readouts_.erase(readouts_.begin() + row);
    outOfRange_.erase(outOfRange_.begin() + row);
    headerNumbers_.removeAt(row);
    endRemoveRows();
}

void CurveDescriptionModel::clearRows()
{
    beginResetModel();
    readouts_.clear();
    outOfRange_.clear();
    headerNumbers_.clear();
    endResetModel();
}

// Rebuilds the rows from the configuration as a model reset: readouts and marks are emptied and
// the headers are numbered from 1 again. A reset makes the view drop its cell widgets, so the
// combo boxes have to be created anew afterwards.
void CurveDescriptionModel::reload()
{
    beginResetModel();
    readouts_.assign(std::size_t(config_.rowCount()), Readouts{});
    outOfRange_.assign(std::size_t(config_.rowCount()), false);
    headerNumbers_.clear();
    for (int row = 0; row < config_.rowCount(); ++row)
        headerNumbers_.append(QString::number(row + 1));
    endResetModel();
}

// Announces one cell without changing anything, for values that live in the configuration. Using
// the same index twice is what lets the view recognise a single-cell change.
void CurveDescriptionModel::cellChanged(int row, int column)
{
    if (row >= 0 && row < rowCount())
        emit dataChanged(index(row, column), index(row, column));
}

// The model is built from config_, so config_ must be initialised before model_. The model is a
// child of the view and is deleted with it.
TablePlotDescription::TablePlotDescription(TablePlotConfig* configTable)
    : configTable_(configTable), config_(configTable->config()), model_(new CurveDescriptionModel(config_, this))
{
    // The header has no sections until the model is set, so the resize modes and widths below have
    // to come after this.
    setModel(model_);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = horizontalHeader();
    for (int column = 0; column < kDescriptionColumnCount; ++column)
        header->setSectionResizeMode(column, QHeaderView::Interactive);
    setColumnWidth(DescColor, configTable->columnWidth(0));
    header->setSectionResizeMode(DescColor, QHeaderView::Fixed);
    setColumnWidth(DescName, configTable->columnWidth(1));
    setColumnWidth(DescEnable, 22);
    header->setSectionResizeMode(DescEnable, QHeaderView::Fixed);
    setColumnWidth(DescCount, 40);
    setColumnWidth(DescUnit, configTable->columnWidth(14));
    setColumnWidth(DescStyle, 70);
    header->setSectionResizeMode(DescStyle, QHeaderView::Fixed);
    verticalHeader()->setMinimumWidth(30);
    verticalHeader()->setSectionsMovable(true);
    // Blocking the view's signals silences cellChanged but not the model's dataChanged, so the
    // cells are still repainted.
    connect(model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        if (from == to)
            emit cellChanged(from.row(), from.column());
    });
    reloadFromConfig();
}

// Puts a combo box on the style cell. The names must keep the order of the style texts in
// CurveDescriptionModel::text(), as both are looked up by the same index.
void TablePlotDescription::createStyleCombo(int row)
{
    if (styleNames_.isEmpty())
        styleNames_ = QStringList{QStringLiteral("Steps"), QStringLiteral("Lines"), QStringLiteral("Sticks")};
    auto* combo = new QComboTableSupportItem(styleNames_, this, DescStyle);
    combo->place(row);
    combo->showIndex(config_.styleIndex(row));
    // Connected after the first showIndex, so showing the stored style is not taken for a choice.
    // The row comes with the signal because a captured one would be wrong after rows above were
    // inserted or removed.
    connect(combo, &QComboTableSupportItem::signalComboSelChange, this, [this](int r, int index) {
        if (r < 0 || index == config_.styleIndex(r))
            return;
        config_.setStyleIndex(r, index);
        model_->cellChanged(r, DescStyle);
    });
}

QComboTableSupportItem* TablePlotDescription::styleCombo(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return qobject_cast<QComboTableSupportItem*>(indexWidget(model_->index(row, DescStyle)));
}

void TablePlotDescription::insertCurveRow(int row)
{
    // Asked before the insertion, while the section at this row is still the old one. If it was
    // dragged to visual position 2, the new header reads 3; with no section there the result is -1
    // and the header reads row + 1.
    const int visual = verticalHeader()->visualIndex(row);
    model_->insertDescriptionRow(row, visual < 0 ? row + 1 : visual + 1);
    createStyleCombo(row);
}

void TablePlotDescription::removeRow(int row)
{
    model_->removeDescriptionRow(row);
}

void TablePlotDescription::clearTableRows()
{
    model_->clearRows();
}

void TablePlotDescription::reloadFromConfig()
{
    model_->reload();
    for (int row = 0; row < rowCount(); ++row)
        createStyleCombo(row);
}

// Name and unit are already in the configuration, so these calls merely announce the cells; the
// texts passed are not stored.
void TablePlotDescription::refreshFromConfigRow(int row)
{
    model_->cellChanged(row, DescColor);
    model_->setText(row, DescName, config_.nameText(row));
    model_->setText(row, DescUnit, config_.unitText(row));
}

void TablePlotDescription::setCurveEnabled(int row, bool on)
{
    // A row outside the table gives an invalid index, whose column is -1, and setData refuses it.
    model_->setData(model_->index(row, DescEnable), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

bool TablePlotDescription::isCurveEnabled(int row) const
{
    return config_.isCurveEnabled(row);
}

// Gives -1 when the row has no combo box, which includes rows outside the table.
int TablePlotDescription::styleIndex(int row) const
{
    return styleCombo(row) ? config_.styleIndex(row) : -1;
}

void TablePlotDescription::setStyleIndex(int row, int index)
{
    if (row < 0 || row >= rowCount() || index == config_.styleIndex(row))
        return;
    // Stored before the combo box is updated: if that reports a change, the handler finds the
    // index equal and stops, leaving one cellChanged for the call.
    config_.setStyleIndex(row, index);
    if (QComboTableSupportItem* combo = styleCombo(row))
        combo->showIndex(config_.styleIndex(row));
    model_->cellChanged(row, DescStyle);
}
