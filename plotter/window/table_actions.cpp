// What the window does with the user's work in the curve tables.

#include <QAction>
#include <QColorDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "dialogs/dialog_custom_axis.h"
#include "plot/data_plot.h"
#include "plot/plot_curves.h"
#include "tables/table_cells.h"
#include "tables/table_plot_config.h"
#include "tables/table_plot_description.h"
#include "win/messagebox.h"
#include "window/grafon_main_window.h"

namespace {

// A Pos text as the cell keeps it: 1 to 64, anything else "1".
QString normalizedPosText(const QString& text)
{
    bool ok = false;
    // Base 0 reads a 0x prefix as hex and a leading zero as octal, so "0x10" passes as 16. A valid
    // text is returned just as typed, which lets the caller compare it with the cell.
    const int pos = text.trimmed().toInt(&ok, 0);
    return ok && pos >= 1 && pos <= 64 ? text : QStringLiteral("1");
}

}  // namespace

void GrafonMainWindow::addCurve()
{
    int row = configTable_->currentIndex().row();
    int visual = -1;
    QHeaderView* header = configTable_->verticalHeader();
    if (row < 0) {
        // Without a current cell, the row shown lowest in the table serves as the reference. Rows
        // can be dragged, so that needn't be the one with the highest index.
        for (int r = 0; r < configTable_->rowCount(); ++r)
            if (header->visualIndex(r) > visual) {
                visual = header->visualIndex(r);
                row = r;
            }
    } else {
        visual = header->visualIndex(row);
    }
    const int netEntry = configTable_->rowCount() > 0 && visual >= 0 ? config_.netComboIndex(row) : 0;
    BitrateSetting bitrate;
    // The new curve joins the net of the reference row and takes the bit rate already used there,
    // since checkStart() refuses a net with differing rates.
    for (int r = 0; r < config_.rowCount(); ++r)
        if (config_.netComboIndex(r) == netEntry) {
            bitrate = config_.bitrateSetting(r);
            break;
        }
    // Keeps the change slots from redrawing or spreading bit rates out of a half-filled row.
    // applyRowToCurve() does that work once the net and bit rate are set.
    tableEditHandling_ = false;
    // In an empty table visual is still -1, so the first curve lands in row 0.
    const int at = visual + 1;
    configTable_->addCurveRow(at);
    descriptionTable_->insertCurveRow(at);
    renumberRowHeaders();
    createCurve(at);
    configTable_->setNetComboIndex(at, netEntry);
    configTable_->setRowBitrate(at, bitrate, true);
    applyRowToCurve(at);
    configTable_->setCurrentIndex(configTable_->model()->index(at, ColName));
    tableEditHandling_ = true;
    setModified();
    expandCollapsedSplitterPane();
}

void GrafonMainWindow::deleteSelectedCurves()
{
    if (configTable_->rowCount() == 0)
        return;
    QList<int> rows;
    QString list;
    for (int r = 0; r < configTable_->rowCount(); ++r)
        if (isRowSelected(configTable_, r)) {
            rows.append(r);
            list += QStringLiteral("  ") + config_.nameText(r) + QLatin1Char('\n');
        }
    expandCollapsedSplitterPane();
    if (win::MessageBox(this, tr("Do you really want to delete the curve(s)?\n\n%1\nContinue?").arg(list),
                        tr("Warning!"), win::MB_YESNO | win::MB_ICONWARNING) != win::IDYES)
        return;
    // With no row selected, the current row is deleted, or row 0 if there is no current cell.
    if (rows.isEmpty())
        rows.append(std::max(configTable_->currentIndex().row(), 0));
    // Goes from the highest row down because each removal shifts the rows after it. With rows 1
    // and 3 selected, removing 1 first would move the old row 3 to index 2.
    for (int i = rows.size() - 1; i >= 0; --i) {
        configTable_->removeTableRow(rows[i]);
        descriptionTable_->removeRow(rows[i]);
        removeCurve(rows[i]);
    }
    plot_->replot();
    setModified();
}

// Numbers follow the visible order and not the row index: a row dragged to third place shows 3.
// The second limit in the loop covers a moment when the two tables differ in length.
void GrafonMainWindow::renumberRowHeaders()
{
    for (QTableView* table : {static_cast<QTableView*>(configTable_), static_cast<QTableView*>(descriptionTable_)})
        for (int r = 0; r < configTable_->rowCount() && r < table->model()->rowCount(); ++r)
            table->model()->setHeaderData(r, Qt::Vertical,
                                          QString::number(table->verticalHeader()->visualIndex(r) + 1));
}

void GrafonMainWindow::slotTableRowMoved(int, int oldVisual, int newVisual)
{
    // The sender is a header whose parent is the table. It has to be looked up here, because
    // sender() no longer applies inside the delayed call below.
    QObject* table = sender() ? sender()->parent() : nullptr;
    QTableView* other = table == configTable_        ? static_cast<QTableView*>(descriptionTable_)
                        : table == descriptionTable_ ? static_cast<QTableView*>(configTable_)
                                                     : nullptr;
    if (!other)
        return;
    // Mirrors the move in the other table, so that a curve stands at the same height in both. The
    // delay lets the header that was dragged finish its own move first.
    QTimer::singleShot(0, this, [this, other, oldVisual, newVisual] {
        // Without the blocker the mirrored move would report back to this slot and be mirrored
        // again.
        const QSignalBlocker blocker(other->verticalHeader());
        other->verticalHeader()->moveSection(oldVisual, newVisual);
        setModified();
        renumberRowHeaders();
    });
}

void GrafonMainWindow::applyRowToCurve(int row)
{
    plotCurves_->applyRow(config_, row);
    plot_->replot();
}

void GrafonMainWindow::slotValueChangedTablePlotConfig(int row, int column)
{
    setModified();
    switch (column) {
    case ColColor:
    case ColName:
        if (tableEditHandling_) {
            descriptionTable_->refreshFromConfigRow(row);
            applyRowToCurve(row);
        }
        break;
    case ColNet:
        // A row that changes its net adopts the bit rate of the first other row already on it,
        // which keeps the net at one rate.
        if (changeTracking_ > 0)
            for (int r = 0; r < config_.rowCount(); ++r)
                if (r != row && config_.netNumber(r) == config_.netNumber(row)) {
                    configTable_->setRowBitrate(row, config_.bitrateSetting(r), true);
                    break;
                }
        break;
    case ColBaud:
    case ColBtr: {
        const BitrateSetting s = config_.bitrateSetting(row);
        configTable_->setRowBitrate(row, s, true);
        // Every row of a net keeps one bit rate.
        if (changeTracking_ > 0 && tableEditHandling_)
            for (int r = 0; r < config_.rowCount(); ++r)
                if (r != row && config_.netNumber(r) == config_.netNumber(row))
                    configTable_->setRowBitrate(r, s, false);
        break;
    }
    case ColId: {
        const QString text = normalizedIdText(config_.idText(row));
        if (text != config_.idText(row))
            configTable_->setCellText(row, ColId, text);
        break;
    }
    case ColPos: {
        const QString text = normalizedPosText(config_.posText(row));
        // Only a differing text is written back, so a change reported by that write finds nothing
        // left to do. "70" becomes "1", and "1" stays.
        if (text != config_.posText(row))
            configTable_->setPosText(row, text);
        // ColId29 follows from Pos here: Pos 9 and above shows "FD", Pos 8 and below clears it.
        // The blocker keeps this derived text from being reported as an edit.
        const QSignalBlocker blocker(configTable_);
        configTable_->setCellText(row, ColId29,
                                  cellInteger(config_.posText(row)) > 8 ? QStringLiteral("FD") : QString());
        break;
    }
    case ColMask: {
        const QString text = config_.maskText(row).trimmed();
        bool ok = false;
        const qulonglong mask = text.toULongLong(&ok, 0);
        // A readable mask is written back along with whether it was typed without 0x. Unreadable
        // text is cleared, and an empty cell is left alone, so clearing doesn't lead to another
        // write.
        if (ok)
            configTable_->setMaskText(row, mask, 7, !text.startsWith(QLatin1String("0x")));
        else if (!text.isEmpty())
            configTable_->setCellText(row, ColMask, QString());
        break;
    }
    case ColAxis:
        // Assigning a curve to the second axis also shows that axis, as the curve would otherwise
        // have no visible scale.
        if (config_.axisIndex(row) == 1 && !config_.customAxes()[1].show)
            config_.customAxes()[1].show = true;
        applyRowToCurve(row);
        configTable_->slotDataTypeCurveSelection(row);
        // Switched off before slotAxisSettingsUpdated(), which would otherwise repeat the
        // selection for all rows outside a run instead of just this one.
        fitCurvesToViewport_ = false;
        slotAxisSettingsUpdated();
        break;
    case ColUnit:
        if (tableEditHandling_)
            descriptionTable_->refreshFromConfigRow(row);
        break;
    default:
        break;
    }
}

void GrafonMainWindow::slotValueChangedTablePlotDescription(int row, int column)
{
    // The last test covers a description row whose curve doesn't exist yet.
    if ((column != DescEnable && column != DescStyle) || !tableEditHandling_ || row >= int(curves_.size()))
        return;
    setModified();
    applyRowToCurve(row);
}

void GrafonMainWindow::slotConfigHeaderSectionClicked(int column)
{
    if (column != DescEnable || descriptionTable_->rowCount() == 0)
        return;
    // One enabled curve is enough to make the click turn all of them off; only when all are off
    // does it turn them on. With one of three on, the first click hides it and the second shows
    // all three.
    bool anyEnabled = false;
    for (int r = 0; r < configTable_->rowCount(); ++r)
        anyEnabled = anyEnabled || descriptionTable_->isCurveEnabled(r);
    for (int r = 0; r < configTable_->rowCount(); ++r) {
        descriptionTable_->setCurveEnabled(r, !anyEnabled);
        // Calls plotCurves_ directly instead of applyRowToCurve(), which would redraw the plot for
        // each row.
        plotCurves_->applyRow(config_, r);
    }
    plot_->replot();
}

void GrafonMainWindow::slotClickedTablePlotConfig(int row, int column)
{
    if (row < 0 || column != ColColor || running_ || configTable_->lastMouseButtons() != Qt::LeftButton)
        return;
    const QColor color = QColorDialog::getColor(config_.rowColor(row), this, tr("Select Curve Color"));
    if (!color.isValid())
        return;
    configTable_->setRowColor(row, color);
    descriptionTable_->setRowColor(row);
    applyRowToCurve(row);
}

void GrafonMainWindow::slotDoubleClickedTablePlotConfig(int row, int column)
{
    if (row >= 0 && (column == ColScale || column == ColOffset) && !running_ &&
        configTable_->lastMouseButtons() == Qt::LeftButton && runMode_ != ModeOfflineData)
        configTable_->slotCalcCmd(row);
}

void GrafonMainWindow::openCurveScaling()
{
    int row = configTable_->currentIndex().row();
    if (row < 0) {
        row = 0;
        configTable_->setCurrentIndex(configTable_->model()->index(0, ColName));
    }
    expandCollapsedSplitterPane();
    configTable_->slotCalcCmd(row);
}

void GrafonMainWindow::slotLegendClicked(QwtPlotCurve* curve)
{
    const int row = plotCurves_->indexOf(curve);
    // A plot curve that doesn't belong to a table row is ignored.
    if (row < 0)
        return;
    descriptionTable_->setCurveEnabled(row, !descriptionTable_->isCurveEnabled(row));
    applyRowToCurve(row);
}

void GrafonMainWindow::slotTablePlotConfigMenu()
{
    if (pushButtonStartStop_->isChecked() || snapshotLoaded_)
        return;
    curveMenu_->exec(QCursor::pos());
}

void GrafonMainWindow::updateCurveActions()
{
    // Counts cells, not rows, which is why the test for a whole row below works with column
    // counts. Hiding ColBtr lowers the expected number by one.
    const int selected = configTable_->selectionModel() ? configTable_->selectionModel()->selectedIndexes().size() : 0;
    const bool offline = runMode_ == ModeOfflineData;
    const bool rows = configTable_->rowCount() > 0;
    const bool started = pushButtonStartStop_->isChecked();
    action(QStringLiteral("projectAdd_CurveAction"))->setEnabled(!refreshTimer_->isActive() && !offline);
    // One whole row is selected (its visible cells).
    const int visibleColumns = kConfigColumnCount - 7 - (configTable_->isColumnHidden(ColBtr) ? 1 : 0);
    action(QStringLiteral("projectCalculateAction"))
        ->setEnabled(rows &&
                     (selected == visibleColumns || selected == visibleColumns + 1 || selected == 14 ||
                      selected == 15 || selected == kConfigColumnCount) &&
                     !started && !offline);
    action(QStringLiteral("projectDelete_CurveAction"))->setEnabled(rows && selected > 0 && !started && !offline);
}

void GrafonMainWindow::openCustomAxisDialog(int tab)
{
    // The dialog gets pointers to the window's own settings. slotAxisSettingsUpdated() takes no
    // arguments and reads the changed values from there.
    MDialogCustomAxis dialog(this, &config_.customAxes(), &fitCurvesToViewport_);
    dialog.setInitialTab(tab);
    int flags = 0;
    // Rescaling is ruled out during a run and without curves; slotAxisSettingsUpdated() likewise
    // doesn't refit while running_ is set.
    if (running_ || configTable_->rowCount() == 0)
        flags |= MDialogCustomAxis::NoRescaling;
    for (int r = 0; r < config_.rowCount(); ++r)
        if (config_.axisIndex(r) > 0)
            flags |= MDialogCustomAxis::RightAxisInUse;
    dialog.setFlags(flags);
    connect(&dialog, &MDialogCustomAxis::signalApplyAxisSettings, this, &GrafonMainWindow::slotAxisSettingsUpdated);
    dialog.execDialog();
}

void GrafonMainWindow::slotAxisSettingsUpdated()
{
    applyCustomAxes(*plot_, config_.customAxes());
    // Refits each row before the single redraw at the end. During a run only the axis limits are
    // applied.
    if (fitCurvesToViewport_ && !running_)
        for (int r = 0; r < config_.rowCount(); ++r)
            configTable_->slotDataTypeCurveSelection(r);
    plot_->replot();
    setModified();
}
