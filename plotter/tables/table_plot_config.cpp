/*
 * Shows a CurveConfig as an editable table in which plain cells are edited through the model and
 * six columns carry a combo box per row. The configuration is the only store: the boxes merely
 * display it, and a selection made in one arrives in onComboChanged, which writes it back.
 * Accessors write the configuration first, refresh the boxes where needed and then tell the model
 * which cell changed. Single-cell changes of the model become the table's cellChanged signal, so
 * blocking the table's signals silences the owner without cutting the view off from its model. A
 * row must exist in the model before its boxes can be created.
 */
#include "tables/table_plot_config.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

#include <memory>

#include "curves/mux_filter.h"
#include "tables/curve_config_model.h"
#include "tables/dialog_scale_offset.h"

namespace {

constexpr int kHiddenFrom = ColCalc;

struct ColumnWidth {
    int column;
    int width;
    bool fixed;
};

// Columns missing here keep the default width of 40. A fixed column cannot be resized by the user.
const ColumnWidth kWidths[] = {
    {ColColor, 25, true},    {ColName, 65, false},   {ColNet, 100, false},  {ColBaud, 100, false},
    {ColBtr, 70, true},      {ColId, 40, false},     {ColId29, 47, true},   {ColPos, 40, true},
    {ColDataType, 90, true}, {ColMask, 40, false},   {ColIntMot, 75, true}, {ColAxis, 55, true},
    {ColScale, 75, false},   {ColOffset, 55, false}, {ColUnit, 40, false},  {ColCalc, 40, true},
};

const QStringList& byteOrderEntries()
{
    // The position in this list is the index exchanged with the configuration, so reordering the
    // entries would change what stored rows mean. The axis and data type lists follow the same
    // rule.
    static const QStringList entries = {QStringLiteral("Intel"), QStringLiteral("Motorola")};
    return entries;
}

const QStringList& axisEntries()
{
    static const QStringList entries = {QStringLiteral("Left"), QStringLiteral("Right")};
    return entries;
}

QStringList dataTypeEntries()
{
    QStringList entries;
    for (const char* name : kDataTypeNames)
        entries.append(QString::fromLatin1(name));
    return entries;
}

// Bits and hex digits of a value of the type; 0 bits beyond the types.
std::pair<std::uint64_t, int> typeWidth(int type)
{
    if (type == 0 || type == 1)
        return {0xFF, 2};
    if (type == 2 || type == 3)
        return {0xFFFF, 4};
    if (type >= 4 && type <= 6)
        return {0xFFFFFFFF, 8};
    if (type == 7)
        return {~std::uint64_t{0}, 16};
    return {0, 0};
}

}  // namespace

QString netTooltip(const CanNetInfo& info)
{
    const CAN_IF_STATUS& s = info.status;
    // strnlen stops at the array size, so a board id that fills the array without a terminator is
    // not read past its end.
    QString text = QString::fromLatin1(s.boardid, int(strnlen(s.boardid, sizeof s.boardid))) + QLatin1Char('\n');
    text += QString::asprintf("Hardware: %04X Firmware: %04X Driver: %04X DLL: %04X\n", unsigned(s.hardware),
                              unsigned(s.firmware), unsigned(s.driver), unsigned(s.dll));
    text += QString::asprintf("Features: %04X ( ", unsigned(s.features));
    // Pairs of bit number and label, appended in this order: features 0x0003 yields "( Fc 2b )".
    const std::pair<unsigned, const char*> bits[] = {{0, "Fc "}, {1, "2b "}, {5, "Ts "}, {6, "Lo "}, {7, "Sd "}};
    for (const auto& [bit, name] : bits)
        if (s.features & (1u << bit))
            text += QLatin1String(name);
    text += QStringLiteral(") ") + QString::asprintf("Status: %04X\n", unsigned(s.boardstatus));
    text += QStringLiteral("TS-Freq : %1 MHz").arg(double(info.timestampFrequency) / 1000000.0, 0, 'f', 6);
    return text;
}

QString maskTooltip(std::uint64_t mask, int dataType)
{
    const auto [bits, digits] = typeWidth(dataType);
    // Data type 0 keeps 8 bits, so mask 0x1FF shows as "Effective Mask: FF" and mask 0x0F as
    // "Mask: 0F". An unknown type leaves the mask whole and unpadded.
    const std::uint64_t reduced = bits ? (mask & bits) : mask;
    const QString hex = QString::number(reduced, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
    return reduced != mask ? QStringLiteral("Effective Mask: %1 (hex.)").arg(hex)
                           : QStringLiteral("Mask: %1 (hex.)").arg(hex);
}

// config and nets are kept as references and must outlive the table. The model gets the table
// twice, as its tooltip source and as its parent.
TablePlotConfig::TablePlotConfig(CurveConfig& config, const CanNetTable& nets, QWidget* owner)
    : config_(config), nets_(nets), owner_(owner), model_(new CurveConfigModel(config, this, this))
{
    // Has to come first: the column sections set up below exist only with a model, and setModel
    // also creates the selection model connected further down.
    setModel(model_);
    setNetEntries();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    for (int column = 0; column < kConfigColumnCount; ++column)
        setColumnWidth(column, 40);
    for (const ColumnWidth& w : kWidths) {
        setColumnWidth(w.column, w.width);
        horizontalHeader()->setSectionResizeMode(w.column, w.fixed ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
    for (int column = kHiddenFrom; column < kConfigColumnCount; ++column)
        setColumnHidden(column, true);
    // Provisional, since reloadFromConfig at the end of the constructor asks the configuration
    // whether this column is shown.
    setColumnHidden(ColBtr, false);
    verticalHeader()->setMinimumWidth(30);
    verticalHeader()->setSectionsMovable(true);

    connect(model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        // A change that spans several cells is a bulk refresh for the view and is not passed on as
        // an edit.
        if (from == to)
            emitCellChanged(from.row(), from.column());
    });
    connect(this, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit cellClicked(index.row(), index.column()); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit cellDoubleClicked(index.row(), index.column()); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TablePlotConfig::itemSelectionChanged);
    reloadFromConfig();
}

TablePlotConfig::~TablePlotConfig() = default;

void TablePlotConfig::setNetEntries()
{
    // A new list resets every Net box; the rows keep their nets.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    // The blockers must last until the function ends. Without them the list reset would reach
    // onComboChanged and overwrite each row's net with the index the box fell back to.
    for (int row = 0; row < rowCount(); ++row)
        if (QComboTableSupportItem* combo = comboAt(row, ColNet))
            quiet.push_back(std::make_unique<QSignalBlocker>(combo));
    netList_.setStringList(config_.netList());
    // Selects each row's net again from the configuration, which the reset did not touch.
    for (int row = 0; row < rowCount(); ++row)
        showRowCombos(row);
}

void TablePlotConfig::emitCellChanged(int row, int column)
{
    emit cellChanged(row, column);
}

// Expects row to exist in the model, as place looks up its index there. Calling it again for a row
// is allowed: the view deletes the box that a new one replaces.
void TablePlotConfig::createCombos(int row)
{
    if (posEntries_.isEmpty())
        for (int pos = 1; pos <= 64; ++pos)
            posEntries_.append(QString::number(pos));
    // Forwards a box's menu request as if the table had made it. The row r is looked up when the
    // signal is sent, so it stays right after rows are inserted or removed above.
    const auto relay = [this](QComboTableSupportItem* combo) {
        connect(combo, &QComboTableSupportItem::signalCustomContextMenuRequested, this,
                &QWidget::customContextMenuRequested);
        connect(combo, &QComboTableSupportItem::signalComboSelChange, this,
                [this, combo](int r, int index) { onComboChanged(combo->column(), r, index); });
    };
    const QSignalBlocker blocker(this);
    auto* net = new QComboTableSupportItem(&netList_, this, ColNet);
    auto* baud = new QComboTableSupportItem(config_.bitrateChoices().names, this, ColBaud);
    auto* pos = new QComboTableSupportItem(posEntries_, this, ColPos);
    auto* type = new QComboTableSupportItem(dataTypeEntries(), this, ColDataType);
    auto* order = new QComboTableSupportItem(byteOrderEntries(), this, ColIntMot);
    auto* axis = new QComboTableSupportItem(axisEntries(), this, ColAxis);
    for (QComboTableSupportItem* combo : {net, baud, pos, type, order, axis}) {
        combo->place(row);
        // Rows created after setColumnReadOnly take over the column's state here.
        combo->setEnabled(!model_->isColumnReadOnly(combo->column()));
        relay(combo);
    }
    showRowCombos(row);
}

QComboTableSupportItem* TablePlotConfig::comboAt(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= kConfigColumnCount)
        return nullptr;
    // Gives null for a cell without a box as well, so callers have to test the result.
    return qobject_cast<QComboTableSupportItem*>(indexWidget(model_->index(row, column)));
}

// Refreshes all six boxes from the configuration, whichever value changed. showIndex blocks the
// box's signals, so this never loops back into onComboChanged.
void TablePlotConfig::showRowCombos(int row)
{
    const auto show = [&](int column, int index) {
        if (QComboTableSupportItem* combo = comboAt(row, column))
            combo->showIndex(index);
    };
    show(ColNet, config_.netComboIndex(row));
    // A bit rate that is not among the choices gives -1, which leaves the box without a selection.
    show(ColBaud, config_.bitrateChoices().names.indexOf(config_.cellText(row, ColBaud)));
    // Positions count from 1 and entries from 0, so "3" selects entry 2. Text that is no number
    // converts to 0 and gives -1, an empty box.
    show(ColPos, config_.posText(row).toInt() - 1);
    show(ColDataType, config_.dataTypeIndex(row));
    show(ColIntMot, config_.byteOrderIndex(row));
    show(ColAxis, config_.axisIndex(row));
}

void TablePlotConfig::onComboChanged(int column, int row, int index)
{
    // The row is -1 when the box's cell is no longer valid.
    if (row < 0 || row >= rowCount())
        return;
    switch (column) {
    case ColNet:
        config_.setNetComboIndex(row, index);
        break;
    case ColBaud: {
        const auto& settings = config_.bitrateChoices().settings;
        // setRowBitrate blocks the table's signals, so the owner hears of a chosen bit rate once,
        // through the cellChanged call after the switch.
        if (index >= 0 && index < settings.size())
            setRowBitrate(row, settings[index], false);
        break;
    }
    case ColPos:
        config_.setPosText(row, QString::number(index + 1));
        break;
    case ColDataType:
        config_.setDataTypeIndex(row, index);
        break;
    case ColIntMot:
        config_.setByteOrderIndex(row, index);
        break;
    case ColAxis:
        config_.setAxisIndex(row, index);
        break;
    default:
        return;
    }
    model_->cellChanged(row, column);
    // Runs after the type itself was reported, so the owner learns of the new type before the
    // scaling cells that follow from it. Only a user's selection does this; setDataTypeIndex
    // leaves the scaling alone.
    if (column == ColDataType)
        slotDataTypeCurveSelection(row);
}

void TablePlotConfig::addCurveRow(int row)
{
    row = std::clamp(row, 0, rowCount());
    // The header number is the row's visual position plus one, taken before the insertion. With
    // three unmoved rows, adding at 1 gives 2; adding at the end finds no section there (-1) and
    // gives 3 + 1 = 4.
    model_->insertConfigRow(row,
                            verticalHeader()->visualIndex(row) < 0 ? row + 1 : verticalHeader()->visualIndex(row) + 1);
    // Precedes createCombos so that the new Net box finds a current list when its entry is
    // selected.
    setNetEntries();
    createCombos(row);
    updateBtrColumnVisibility();
}

void TablePlotConfig::removeTableRow(int row)
{
    model_->removeConfigRow(row);
    updateBtrColumnVisibility();
}

void TablePlotConfig::clearTable()
{
    model_->clearConfigRows();
    updateBtrColumnVisibility();
}

void TablePlotConfig::reloadFromConfig()
{
    model_->reload();
    setNetEntries();
    // Boxes are made anew for every row, after the net list has been filled, because createCombos
    // selects their entries at once.
    for (int row = 0; row < rowCount(); ++row)
        createCombos(row);
    updateBtrColumnVisibility();
}

void TablePlotConfig::setCellText(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= kConfigColumnCount)
        return;
    // An unchanged text emits nothing, which lets callers write whole groups of cells and have
    // just the real changes reported.
    if (config_.cellText(row, column) == text)
        return;
    config_.setCellText(row, column, text);
    model_->cellChanged(row, column);
}

void TablePlotConfig::setMaskText(int row, std::uint64_t mask, int dataType, bool decimal)
{
    const QString before = config_.maskText(row);
    config_.setMaskText(row, mask, dataType, decimal);
    // Compares the stored text, since the configuration builds it from mask, type and number
    // format. Different arguments that end in the same text are not reported.
    if (config_.maskText(row) != before)
        model_->cellChanged(row, ColMask);
}

void TablePlotConfig::setRowColor(int row, const QColor& color)
{
    // color.name() yields "#rrggbb", so any transparency is dropped.
    config_.setRowColorByName(row, color.name());
    model_->cellChanged(row, ColColor);
}

void TablePlotConfig::setNetComboIndex(int row, int index)
{
    if (row < 0 || row >= rowCount() || index == config_.netComboIndex(row))
        return;
    config_.setNetComboIndex(row, index);
    showRowCombos(row);
    model_->cellChanged(row, ColNet);
}

void TablePlotConfig::setPosText(int row, const QString& text)
{
    const QString before = config_.posText(row);
    config_.setPosText(row, text);
    showRowCombos(row);
    // Reads the position back instead of comparing with text, so the report follows what the
    // configuration actually holds.
    if (config_.posText(row) != before)
        model_->cellChanged(row, ColPos);
}

void TablePlotConfig::setDataTypeIndex(int row, int index)
{
    const int before = config_.dataTypeIndex(row);
    config_.setDataTypeIndex(row, index);
    showRowCombos(row);
    if (config_.dataTypeIndex(row) != before)
        model_->cellChanged(row, ColDataType);
}

void TablePlotConfig::setByteOrderIndex(int row, int index)
{
    const int before = config_.byteOrderIndex(row);
    config_.setByteOrderIndex(row, index);
    showRowCombos(row);
    if (config_.byteOrderIndex(row) != before)
        model_->cellChanged(row, ColIntMot);
}

void TablePlotConfig::setAxisIndex(int row, int index)
{
    // The axis is the one accessor here that silences the table for its whole length: the model is
    // told, but the owner receives no cellChanged.
    const QSignalBlocker blocker(this);
    config_.setAxisIndex(row, index);
    showRowCombos(row);
    model_->cellChanged(row, ColAxis);
}

void TablePlotConfig::set29BitId(int row, bool on)
{
    // Takes the same path through the model as a check box clicked by the user.
    model_->setData(model_->index(row, ColId29), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TablePlotConfig::setRowBitrate(int row, const BitrateSetting& setting, bool initial)
{
    if (row < 0 || row >= rowCount())
        return;
    {
        // The block ends with the inner braces. Inside it three cells change without the owner
        // being told, so a caller that wants a report must send its own, as onComboChanged does.
        const QSignalBlocker blocker(this);
        config_.setRowBitrate(row, setting, initial);
        showRowCombos(row);
        model_->cellChanged(row, ColBaud);
        model_->cellChanged(row, ColBtr);
        model_->cellChanged(row, ColBtrKind);
    }
    updateBtrColumnVisibility();
}

void TablePlotConfig::updateBtrColumnVisibility()
{
    // The configuration decides this for the table as a whole, so every method here that adds,
    // removes or reloads rows or sets a bit rate calls this last.
    setColumnHidden(ColBtr, !config_.btrColumnVisible());
}

void TablePlotConfig::fillNetCombos()
{
    config_.fillNetCombos(nets_);
    setNetEntries();
    // Every row's Net cell is reported, whether or not its selection changed.
    for (int row = 0; row < rowCount(); ++row) {
        showRowCombos(row);
        model_->cellChanged(row, ColNet);
    }
}

void TablePlotConfig::selectNet(int row, int net)
{
    const int before = config_.netComboIndex(row);
    // Takes a net number, not a list index. The configuration maps one to the other, hence the
    // comparison of the index before and after.
    config_.selectNet(row, net);
    showRowCombos(row);
    if (config_.netComboIndex(row) != before)
        model_->cellChanged(row, ColNet);
}

void TablePlotConfig::presetNetList(const QStringList& entries)
{
    config_.presetNetList(entries);
    // With rows present the boxes keep their current list until the next setNetEntries.
    if (rowCount() == 0)
        setNetEntries();
}

void TablePlotConfig::setColumnReadOnly(int column, bool readOnly)
{
    // The model locks the plain cells, while boxes ignore its flags and have to be disabled one by
    // one.
    model_->setColumnReadOnly(column, readOnly);
    for (int row = 0; row < rowCount(); ++row)
        if (QComboTableSupportItem* combo = comboAt(row, column))
            combo->setEnabled(!readOnly);
}

QString TablePlotConfig::tooltipText(int row, int column) const
{
    const QString base = config_.cellText(row, column);
    if (row < 0 || column > ColCalc)
        return base;
    switch (column) {
    case ColColor:
        return {};
    case ColNet: {
        const int net = config_.netNumber(row);
        // The range check protects the table lookup; a net outside 0 to 255 or one not found shows
        // the plain cell text.
        if (net >= 0 && net <= 255 && nets_[std::size_t(net)].found)
            return netTooltip(nets_[std::size_t(net)]);
        return base;
    }
    case ColBaud: {
        const QString description = config_.bitrateSetting(row).description();
        return description.isEmpty() ? base : base + QStringLiteral("\n[ ") + description + QStringLiteral(" ]");
    }
    case ColId:
    case ColId29: {
        const int id = int(cellInteger(config_.idText(row)));
        // Identifier 291 without the 29-bit flag reads "11-Bit: 291|0x123".
        return (config_.is29BitId(row) ? QStringLiteral("29-Bit: ") : QStringLiteral("11-Bit: ")) +
               QString::asprintf("%d|0x%X", id, unsigned(id));
    }
    case ColPos:
        // A classic CAN frame carries at most 8 data bytes, so higher positions exist only in CAN
        // FD.
        return cellInteger(config_.posText(row)) > 8 ? base + QStringLiteral(" - CAN FD only") : base;
    case ColMask:
        return maskTooltip(config_.maskValue(row), config_.dataTypeIndex(row));
    case ColScale:
    case ColOffset:
    case ColCalc: {
        const QString rawMin = config_.cellText(row, ColRawMin);
        const QString rawMax = config_.cellText(row, ColRawMax);
        const QString valueMin = config_.cellText(row, ColValueMin);
        const QString valueMax = config_.cellText(row, ColValueMax);
        QString text = QStringLiteral("Raw Value    [min/max]: %1/%2\n").arg(rawMin, rawMax) +
                       QStringLiteral("Scaled Value [min/max]: %1/%2").arg(valueMin, valueMax);
        if (rawMin.isEmpty() || rawMax.isEmpty() || valueMin.isEmpty() || valueMax.isEmpty())
            text += QStringLiteral("\nValues unset, old project version loaded") +
                    QStringLiteral("\n -> Use curve scaling (command/dialog)");
        return text;
    }
    case ColUnit: {
        MuxFilter filter;
        // Only the yes or no of the parser counts here; the filter it fills is discarded.
        return parseMuxMarker(config_.unitText(row), &filter) ? base + QStringLiteral(" (MPDO)") : base;
    }
    default:
        return base;
    }
}

void TablePlotConfig::slotDataTypeCurveSelection(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // before and columns must list the cells in the same order, because the loop below pairs them
    // by position.
    const QString before[] = {config_.cellText(row, ColRawMin),   config_.cellText(row, ColRawMax),
                              config_.cellText(row, ColValueMin), config_.cellText(row, ColValueMax),
                              config_.cellText(row, ColOffset),   config_.cellText(row, ColScale)};
    config_.applyDefaultScaling(row);
    const int columns[] = {ColRawMin, ColRawMax, ColValueMin, ColValueMax, ColOffset, ColScale};
    for (int i = 0; i < 6; ++i)
        if (config_.cellText(row, columns[i]) != before[i])
            model_->cellChanged(row, columns[i]);
}

MDialogScaleOffset* TablePlotConfig::scaleDialog()
{
    // Created on first use and then reused, so the signal is connected once and one OK updates the
    // table once. The parent deletes the dialog.
    if (!scaleDialog_) {
        scaleDialog_ = new MDialogScaleOffset(owner_ ? owner_ : this);
        connect(scaleDialog_, &MDialogScaleOffset::signalCalcAccept, this,
                &TablePlotConfig::slotRefreshCalcDataInTable);
    }
    return scaleDialog_;
}

void TablePlotConfig::slotCalcCmd(int row)
{
    MDialogScaleOffset* dialog = scaleDialog();
    dialog->setWindowTitle(tr("Curve Scaling %1 (Row: %2)").arg(config_.nameText(row)).arg(row + 1));
    // The dialog keeps the row and returns it with signalCalcAccept, so row and fields have to be
    // set before it runs.
    dialog->setRow(row);
    dialog->setFields(ScalingFields{config_.cellText(row, ColRawMin), config_.cellText(row, ColRawMax),
                                    config_.cellText(row, ColValueMin), config_.cellText(row, ColValueMax),
                                    config_.scaleText(row), config_.offsetText(row)});
    // The result code is not needed: an accepted calculation has already arrived through
    // slotRefreshCalcDataInTable.
    dialog->prepareAndExec();
}

void TablePlotConfig::slotRefreshCalcDataInTable(int row)
{
    // The row was noted when the dialog opened, so it is checked again before writing.
    if (row < 0 || row >= rowCount())
        return;
    const ScalingFields f = scaleDialog()->fields();
    setCellText(row, ColRawMin, f.rawMin);
    setCellText(row, ColRawMax, f.rawMax);
    setCellText(row, ColValueMin, f.valueMin);
    setCellText(row, ColValueMax, f.valueMax);
    setCellText(row, ColOffset, f.offset);
    setCellText(row, ColScale, f.scale);
}

void TablePlotConfig::mousePressEvent(QMouseEvent* event)
{
    // Stored before the base class handles the press, because that can change the selection and
    // the receivers of that signal may ask for the buttons.
    lastMouseButtons_ = event->buttons();
    QTableView::mousePressEvent(event);
}

void TablePlotConfig::keyPressEvent(QKeyEvent* event)
{
    QTableView::keyPressEvent(event);
    const QModelIndex current = currentIndex();
    // F2 on either Scale or Offset is reported as a double click on Scale, so the owner has one
    // case to handle for both.
    if (event->key() == Qt::Key_F2 && current.row() >= 0 &&
        (current.column() == ColScale || current.column() == ColOffset))
        emit cellDoubleClicked(current.row(), ColScale);
}

void TablePlotConfig::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (rowCount() > 0)
        return;
    // The hint appears only in an empty table. It is painted on the viewport, where a scroll area
    // draws its content.
    QPainter painter(viewport());
    QFont font = painter.font();
    font.setPointSize(11);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::Current, QPalette::Shadow));
    painter.drawText(viewport()->rect(), Qt::AlignCenter,
                     tr("Use \"Add Curve\" from the context menu to add curves here."));
}
