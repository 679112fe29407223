// The curve tables over the engine's configuration: new rows, default
// scaling, masks and tooltips, the "BTR$ / Num" column, net lists, signal
// blocking, the description table and the scaling dialog.

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>

#include "config/curve_config.h"
#include "tables/curve_config_model.h"
#include "tables/dialog_scale_offset.h"
#include "tables/scaling.h"
#include "tables/table_plot_config.h"
#include "tables/table_plot_description.h"

namespace {

// Makes a net look discovered. The id is cut to the size of the field and no terminator is
// written, so the end of a shorter id relies on the zeroed table from init().
void markFound(CanNetTable& nets, int net, const char* boardId)
{
    nets[std::size_t(net)].found = true;
    std::memcpy(nets[std::size_t(net)].status.boardid, boardId,
                std::min(std::strlen(boardId), sizeof nets[0].status.boardid));
}

}  // namespace

// Each test starts from an empty configuration, no discovered nets and a fresh table. The table
// works on config_ and nets_ themselves, so tests change these directly and check them after
// acting on the table.
class TablesTest : public QObject {
    Q_OBJECT

    CurveConfig config_;
    CanNetTable nets_{};
    std::unique_ptr<TablePlotConfig> table_;

private slots:
    // Qt Test runs this before each test function and again for each data row, so no row sees what
    // an earlier one left behind.
    void init()
    {
        config_ = CurveConfig();
        nets_ = CanNetTable{};
        table_ = std::make_unique<TablePlotConfig>(config_, nets_, nullptr);
    }
    // Destroys the table before the next init() assigns a new configuration, so no table is
    // looking at config_ while it is replaced.
    void cleanup() { table_.reset(); }

    void newRowDefaults()
    {
        // Net 42 is the sole net found, so the new row has to take it. Its list text drops the CAN
        // part of the board id: "VIRTUAL_CAN" shows as "VIRTUAL".
        markFound(nets_, 42, "VIRTUAL_CAN");
        table_->fillNetCombos();
        table_->addCurveRow(0);
        QCOMPARE(table_->rowCount(), 1);
        QCOMPARE(config_.nameText(0), QStringLiteral("NewName"));
        QCOMPARE(config_.netComboText(0), QStringLiteral("42: VIRTUAL"));
        QCOMPARE(config_.cellText(0, ColBaud), QStringLiteral("DEFAULT"));
        QVERIFY(table_->isColumnHidden(ColBtr));
        QCOMPARE(config_.idText(0), QStringLiteral("0"));
        QVERIFY(!config_.is29BitId(0));
        QCOMPARE(config_.posText(0), QStringLiteral("1"));
        QCOMPARE(config_.cellText(0, ColDataType), QStringLiteral("Integer8"));
        QCOMPARE(config_.maskText(0), QString());
        QCOMPARE(config_.cellText(0, ColIntMot), QStringLiteral("Intel"));
        QCOMPARE(config_.cellText(0, ColAxis), QStringLiteral("Left"));
        QCOMPARE(config_.cellText(0, ColRawMin), QStringLiteral("-128"));
        QCOMPARE(config_.cellText(0, ColRawMax), QStringLiteral("127"));
        // The default maps the raw range of the type onto -100..100. For Integer8 the span is 127
        // - (-128) = 255, so the scale is 200 / 255, about 0.784, and the offset 100 - 127 *
        // 0.784, about 0.392. Then raw -128 gives -100 and raw 127 gives 100.
        const double scale = 200.0 / 255.0;
        QCOMPARE(config_.scaleText(0), QString::number(scale, 'g', 16));
        QCOMPARE(config_.offsetText(0), QString::number(100 - 127 * scale, 'g', 16));
        // The combo boxes show the row.
        QCOMPARE(table_->comboAt(0, ColNet)->currentText(), QStringLiteral("42: VIRTUAL"));
        QCOMPARE(table_->comboAt(0, ColDataType)->currentText(), QStringLiteral("Integer8"));
        QCOMPARE(table_->comboAt(0, ColBaud)->currentText(), QStringLiteral("DEFAULT"));
        // The colour cell has no text and no tooltip; the row header shows its number.
        QCOMPARE(table_->model()->data(table_->model()->index(0, ColColor), Qt::ToolTipRole).toString(), QString());
        QCOMPARE(table_->model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("1"));
    }

    // Integer types spread their full raw range over 200 units. Real32 is the exception with raw
    // 0..1 and scale 1, as its own range would make a useless scale.
    void dataTypeChoiceSetsDefaultScaling_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("rawMin");
        QTest::addColumn<QString>("rawMax");
        QTest::addColumn<QString>("scale");
        QTest::newRow("Real32") << 6 << "0"
                                << "1"
                                << "1";
        QTest::newRow("Unsigned16") << 3 << "0"
                                    << "65535" << QString::number(200.0 / 65535, 'g', 16);
        // The span is 2147483647 + 2147483648 = 4294967295, which is why the divisor is written as
        // a double.
        QTest::newRow("Integer32") << 4 << "-2147483648"
                                   << "2147483647" << QString::number(200.0 / 4294967295.0, 'g', 16);
    }
    void dataTypeChoiceSetsDefaultScaling()
    {
        QFETCH(int, type);
        QFETCH(QString, rawMin);
        QFETCH(QString, rawMax);
        QFETCH(QString, scale);
        table_->addCurveRow(0);
        QSignalSpy changed(table_.get(), &TablePlotConfig::cellChanged);
        // The new row starts as Integer8, index 0, and none of the listed types is 0, so the combo
        // box really changes and reports it.
        table_->comboAt(0, ColDataType)->setCurrentIndex(type);  // as the user picks it
        QCOMPARE(config_.dataTypeIndex(0), type);
        // The signal carries row and column. The data type has to be the first cell announced,
        // before any scaling cells that follow from it.
        QCOMPARE(changed.at(0).at(1).toInt(), int(ColDataType));
        QCOMPARE(config_.cellText(0, ColRawMin), rawMin);
        QCOMPARE(config_.cellText(0, ColRawMax), rawMax);
        QCOMPARE(config_.scaleText(0), scale);
        if (type == 6)
            QCOMPARE(config_.offsetText(0), QStringLiteral("0"));
        // A data type set by a loader keeps the loaded scaling.
        table_->setDataTypeIndex(0, 0);
        // A rescale to this 8-bit type would have replaced the raw maximum, and none of the maxima
        // in the data rows equals an 8-bit one.
        QCOMPARE(config_.cellText(0, ColRawMax), rawMax);
    }

    // The tooltip pads the mask to the width of the data type, two hex digits a byte: type 0 gives
    // 2 digits, type 2 gives 4 and type 7 gives 16.
    void masksAndTheirTooltips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("full 8-bit mask") << "0x00FF" << 0 << "Mask: FF (hex.)";
        // An empty mask means all bits of the type; the tooltip says "Effective" because the cell
        // itself holds no number.
        QTest::newRow("empty on 8 bits") << "" << 0 << "Effective Mask: FF (hex.)";
        // A leading 0 makes the text octal: 3 * 64 + 7 * 8 + 7 = 255, which is FF.
        QTest::newRow("octal") << "0377" << 2 << "Mask: 00FF (hex.)";
        QTest::newRow("zero means all") << "0" << 7 << "Mask: FFFFFFFFFFFFFFFF (hex.)";
    }
    void masksAndTheirTooltips()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QString, tooltip);
        table_->addCurveRow(0);
        // The type is set before the mask is read back, since it decides both the number of digits
        // and what an empty or zero mask covers.
        table_->setDataTypeIndex(0, type);
        table_->setCellText(0, ColMask, text);
        QCOMPARE(table_->tooltipText(0, ColMask), tooltip);
    }

    void maskTextsAndOtherTooltips()
    {
        table_->addCurveRow(0);
        // 0xFF covers all bits of the 8-bit type 0, so it is stored as an empty text, the same as
        // having no mask.
        table_->setMaskText(0, 0xFF, 0, false);
        QCOMPARE(config_.maskText(0), QString());
        table_->setMaskText(0, 0x1F0, 2, false);
        QCOMPARE(config_.maskText(0), QStringLiteral("0x1F0"));
        // The last argument chooses decimal: 0x1F0 = 256 + 240 = 496.
        table_->setMaskText(0, 0x1F0, 2, true);
        QCOMPARE(config_.maskText(0), QStringLiteral("496"));

        table_->setCellText(0, ColId, QStringLiteral("0x123"));
        // The tooltip gives the id in both notations: 0x123 = 256 + 32 + 3 = 291.
        QCOMPARE(table_->tooltipText(0, ColId), QStringLiteral("11-Bit: 291|0x123"));
        table_->set29BitId(0, true);
        QCOMPARE(table_->tooltipText(0, ColId29), QStringLiteral("29-Bit: 291|0x123"));
        // A classic CAN frame carries at most 8 data bytes, so position 12 can exist in a CAN FD
        // frame alone.
        table_->setPosText(0, QStringLiteral("12"));
        QCOMPARE(table_->tooltipText(0, ColPos), QStringLiteral("12 - CAN FD only"));
        // With one end of the raw range missing the tooltip cannot show a complete range and ends
        // by pointing to the scaling command.
        table_->setCellText(0, ColRawMin, QString());
        QVERIFY(table_->tooltipText(0, ColScale).endsWith(QStringLiteral(" -> Use curve scaling (command/dialog)")));
        // A net the discovery did not find shows its text.
        QCOMPARE(table_->tooltipText(0, ColNet), config_.netComboText(0));
    }

    // The column is shared by the whole table, so it has to be visible as long as one row uses a
    // BTR or numeric choice, while its cell is editable just in those rows.
    void btrColumnFollowsTheRows()
    {
        table_->addCurveRow(0);
        table_->addCurveRow(1);
        QVERIFY(table_->isColumnHidden(ColBtr));
        table_->comboAt(1, ColBaud)->setCurrentIndex(kBtrChoice);  // as the user picks it
        QVERIFY(!table_->isColumnHidden(ColBtr));
        QCOMPARE(config_.cellText(1, ColBtr), QStringLiteral("0000"));
        QCOMPARE(config_.cellText(1, ColBtrKind), QStringLiteral("btr"));
        QVERIFY(table_->model()->flags(table_->model()->index(1, ColBtr)) & Qt::ItemIsEditable);
        QVERIFY(!(table_->model()->flags(table_->model()->index(0, ColBtr)) & Qt::ItemIsEditable));
        // BTR text is read as hexadecimal without a prefix: "1c" becomes 0x1C in the low bits,
        // next to the top bit that is set for this kind.
        table_->model()->setData(table_->model()->index(1, ColBtr), QStringLiteral("1c"), Qt::EditRole);
        QCOMPARE(table_->bitrateSetting(1).vylanBaud(), 0x8000001Cu);

        // Switching the kind replaces the old BTR text with a numeric start value, so "1c" is not
        // read as a rate.
        table_->comboAt(1, ColBaud)->setCurrentIndex(kNumericChoice);
        QCOMPARE(config_.cellText(1, ColBtr), QStringLiteral(".0"));
        // A negative rate is refused and the cell keeps its text.
        QVERIFY(!table_->model()->setData(table_->model()->index(1, ColBtr), QStringLiteral("-125"), Qt::EditRole));
        QCOMPARE(config_.cellText(1, ColBtr), QStringLiteral(".0"));
        QVERIFY(table_->model()->setData(table_->model()->index(1, ColBtr), QStringLiteral("125.5"), Qt::EditRole));
        // The numeric text is multiplied by 1000: 125.5 becomes 125500, combined with the bit for
        // this kind.
        QCOMPARE(table_->bitrateSetting(1).vylanBaud(), 0x20000000u | 125500u);

        // Row 1 was the last row that needed the column; row 0 still has the default bit rate.
        table_->removeTableRow(1);
        QVERIFY(table_->isColumnHidden(ColBtr));
    }

    // A net that a row uses must stay in the list even when it is not found, or the row would
    // silently move to another net.
    void netListWithAbsentNets()
    {
        // A row on net 5, which the discovery does not find.
        table_->presetNetList({QStringLiteral("5: X")});
        table_->addCurveRow(0);
        QCOMPARE(config_.netNumber(0), 5);
        // Board ids lose their CAN part wherever it stands: "CAN_USB" becomes "USB" and
        // "PCIE_CAN_14CHR" becomes "PCIE14CHR".
        markFound(nets_, 0, "CAN_USB");
        markFound(nets_, 2, "PCIE_CAN_14CHR");
        table_->fillNetCombos();
        const QStringList expected = {QStringLiteral("0: USB"), QStringLiteral("2: PCIE14CHR"),
                                      QStringLiteral("5: not avail.")};
        QCOMPARE(table_->netListModel()->stringList(), expected);
        // Net 5 was the first list entry and is now the third. The row has to keep the net number,
        // not the position in the list.
        QCOMPARE(config_.netNumber(0), 5);
        QCOMPARE(table_->comboAt(0, ColNet)->currentText(), QStringLiteral("5: not avail."));
        QCOMPARE(table_->tooltipText(0, ColNet), QStringLiteral("5: not avail."));
        table_->selectNet(0, 2);
        QCOMPARE(table_->comboAt(0, ColNet)->currentText(), QStringLiteral("2: PCIE14CHR"));
        QVERIFY(table_->tooltipText(0, ColNet).startsWith(QStringLiteral("PCIE_CAN_14CHR\nHardware: ")));
        // The frequency is 0 because markFound() fills in the board id and leaves the rest of the
        // status zeroed.
        QVERIFY(table_->tooltipText(0, ColNet).endsWith(QStringLiteral("TS-Freq : 0.000000 MHz")));
        // Net 9 is neither found nor in the list, so the combo box shows no selection.
        table_->selectNet(0, 9);
        QCOMPARE(table_->comboAt(0, ColNet)->currentIndex(), -1);
    }

    // Whatever blocking the accessors do inside, they must put back the state they found. An
    // accessor that simply unblocked at its end would undo a caller's own block.
    void signalBlockingKeptAcrossAccessors()
    {
        table_->addCurveRow(0);
        QSignalSpy changed(table_.get(), &TablePlotConfig::cellChanged);
        table_->setRowBitrate(0, config_.bitrateChoices().settings[3], false);
        QVERIFY(changed.isEmpty());
        // First case: signals were not blocked before the call, so they must not be blocked after
        // it.
        QVERIFY(!table_->signalsBlocked());
        table_->blockSignals(true);
        table_->setRowBitrate(0, config_.bitrateChoices().settings[kBtrChoice], false);
        table_->setAxisIndex(0, 1);
        table_->setColumnReadOnly(ColName, true);
        // Second case: the caller's block has to survive all three accessors in a row.
        QVERIFY(table_->signalsBlocked());
        table_->setCellText(0, ColName, QStringLiteral("Quiet"));
        table_->blockSignals(false);
        // Blocked signals are dropped and not queued, so unblocking delivers nothing late.
        QVERIFY(changed.isEmpty());
        QVERIFY(!(table_->model()->flags(table_->model()->index(0, ColName)) & Qt::ItemIsEditable));
        table_->setColumnReadOnly(ColDataType, true);
        // A combo box is a widget of its own and does not follow the item flags, so a read-only
        // column has to disable it.
        QVERIFY(!table_->comboAt(0, ColDataType)->isEnabled());
        // Writes outside the table change nothing.
        table_->setCellText(5, ColName, QStringLiteral("x"));
        table_->setCellText(0, 40, QStringLiteral("x"));
        QVERIFY(changed.isEmpty());
    }

    // The description table reads the same configuration as the curve table. Edits made in one
    // have to appear in the other after a refresh, and style and enable changes made here have to
    // reach the configuration.
    void descriptionTableFollowsTheConfiguration()
    {
        TablePlotDescription description(table_.get());
        table_->addCurveRow(0);
        // Comes after addCurveRow(), because inserting the description row reads the style of the
        // configuration row to set its combo box.
        description.insertCurveRow(0);
        table_->setCellText(0, ColName, QStringLiteral("Speed"));
        table_->setCellText(0, ColUnit, QStringLiteral("km/h"));
        description.refreshFromConfigRow(0);
        QCOMPARE(description.cellText(0, DescName), QStringLiteral("Speed"));
        QCOMPARE(description.cellText(0, DescUnit), QStringLiteral("km/h"));
        QCOMPARE(
            description.model()->data(description.model()->index(0, DescColor), Qt::BackgroundRole).value<QColor>(),
            config_.rowColor(0));
        QVERIFY(description.isCurveEnabled(0));
        // An index other than -1 also proves that the row got its style combo box.
        QCOMPARE(description.styleIndex(0), 0);
        QCOMPARE(description.cellText(0, DescStyle), QStringLiteral("Steps"));
        QCOMPARE(description.model()->headerData(DescEnable, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("En"));
        QCOMPARE(description.model()->headerData(DescEnable, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 QStringLiteral("Enable curve visible"));
        QVERIFY(description.model()->headerData(DescEnable, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        QCOMPARE(description.selectionMode(), QAbstractItemView::NoSelection);
        const auto* model = description.model();
        QCOMPARE(model->flags(model->index(0, DescEnable)), Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        QVERIFY(!(model->flags(model->index(0, DescRawValue)) & Qt::ItemIsEditable));

        // Created after the refresh, which announces cells of its own, so the counts below start
        // from zero.
        QSignalSpy changed(&description, &TablePlotDescription::cellChanged);
        description.setStyleIndex(0, 2);
        // One change must give one signal, even though the call updates the configuration, the
        // combo box and the model. A second signal would mean that the combo box fed the change
        // back.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(1).toInt(), int(DescStyle));
        QCOMPARE(config_.styleIndex(0), 2);
        description.blockSignals(true);
        description.setStyleIndex(0, 1);
        description.blockSignals(false);
        // The blocked change to style 1 adds nothing to the count, neither at once nor after
        // unblocking.
        QCOMPARE(changed.count(), 1);
        description.setCurveEnabled(0, false);
        QVERIFY(!config_.isCurveEnabled(0));
        description.setCountText(0, QStringLiteral("17"));
        QCOMPARE(description.cellText(0, DescCount), QStringLiteral("17"));
    }

    void hintIsPaintedOnlyWithoutRows()
    {
        table_->resize(600, 300);
        // Pixels of the hint's colour in the lower half of the viewport.
        const auto hintPixels = [this] {
            const QImage image = table_->viewport()->grab().toImage();
            // Compared for equality, so smoothed edge pixels of the text do not count; the solid
            // ones are enough for a result above 0.
            const QRgb shadow = table_->palette().color(QPalette::Shadow).rgb();
            int count = 0;
            for (int y = image.height() / 3; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixel(x, y) == shadow;
            return count;
        };
        QVERIFY(hintPixels() > 0);
        table_->addCurveRow(0);
        // Exactly 0 is required, so nothing painted for a row may use the shadow colour in this
        // area either.
        QCOMPARE(hintPixels(), 0);
        table_->removeTableRow(0);
        QVERIFY(hintPixels() > 0);
    }

    void scalingCalculation_data()
    {
        QTest::addColumn<QStringList>("range");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<bool>("numbers");
        QTest::newRow("0..100 to 0..50") << QStringList{"0", "100", "0", "50"} << "0.5"
                                         << "0" << true;
        // The scale is (100 - (-100)) / (200 - 0) = 1 and the offset 100 - 200 * 1 = -100.
        QTest::newRow("0..200 to -100..100") << QStringList{"0", "200", "-100", "100"} << "1"
                                             << "-100" << true;
        const double s = 200.0 / 255;
        QTest::newRow("Integer8") << QStringList{"-128", "127", "-100", "100"} << QString::number(s, 'g', 16)
                                  << QString::number(100 - s * 127, 'g', 16) << true;
        // A comma is accepted as the decimal sign: 5 / 2.5 = 2.
        QTest::newRow("decimal comma") << QStringList{"0", "2,5", "0", "5"} << "2"
                                       << "0" << true;
        // The empty value minimum clears allNumbers, and scale and offset both come out as 0. The
        // flag is what tells this result from a calculated one.
        QTest::newRow("empty field counts as 0") << QStringList{"0", "10", "", "50"} << "0"
                                                 << "0" << false;
    }
    void scalingCalculation()
    {
        QFETCH(QStringList, range);
        QFETCH(QString, scale);
        QFETCH(QString, offset);
        QFETCH(bool, numbers);
        ScalingFields f{range[0], range[1], range[2], range[3], {}, {}};
        QCOMPARE(calculateScaling(f).allNumbers, numbers);
        QCOMPARE(f.scale, scale);
        QCOMPARE(f.offset, offset);
        // The calculation rewrites its input fields as well, so "2,5" has to come back with a
        // point.
        QVERIFY(!f.rawMax.contains(QLatin1Char(',')));
    }

    // Works backwards from value = raw * scale + offset with values of -100 and 100: (-100 - 0.5)
    // / 2 = -50.25 and (100 - 0.5) / 2 = 49.75.
    void scalingRangesCompletedFromScaleAndOffset()
    {
        ScalingFields f{{}, {}, {}, {}, QStringLiteral("2"), QStringLiteral("0.5")};
        completeScalingRanges(f);
        QCOMPARE(f.rawMin, QStringLiteral("-50.25"));
        QCOMPARE(f.rawMax, QStringLiteral("49.75"));
        QCOMPARE(f.valueMin, QStringLiteral("-100.0"));
        QCOMPARE(f.valueMax, QStringLiteral("+100.0"));
        // A scale of 0 cannot be inverted, so the raw range has to stay empty instead of holding a
        // result of dividing by zero.
        ScalingFields zero{{}, {}, {}, {}, QStringLiteral("0"), QStringLiteral("1")};
        completeScalingRanges(zero);
        QCOMPARE(zero.rawMin, QString());
    }

    void scalingDialogWritesTheRow()
    {
        // Declared before the table, so it is destroyed after it. The test needs a table with an
        // owner because the dialog has to get that widget as its parent; table_ was built without
        // one.
        QWidget owner;
        TablePlotConfig table(config_, nets_, &owner);
        table.addCurveRow(0);
        MDialogScaleOffset* dialog = table.scaleDialog();
        QCOMPARE(dialog->parentWidget(), &owner);
        // Queued before slotCalcCmd(), which does not return until the dialog is closed. The
        // dialog's own event loop runs the lambda, which fills in the form and presses OK.
        QTimer::singleShot(0, dialog, [dialog] {
            dialog->form().lineEditRawMin->setText(QStringLiteral("0"));
            dialog->form().lineEditRawMax->setText(QStringLiteral("100"));
            dialog->form().lineEditMin->setText(QStringLiteral("0"));
            dialog->form().lineEditMax->setText(QStringLiteral("50,5"));
            dialog->form().buttonOk->click();
        });
        QSignalSpy changed(&table, &TablePlotConfig::cellChanged);
        table.slotCalcCmd(0);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Curve Scaling NewName (Row: 1)"));
        // The scale is 50.5 / 100 = 0.505. The maximum was typed with a comma and is stored in the
        // row with a point.
        QCOMPARE(config_.scaleText(0), QStringLiteral("0.505"));
        QCOMPARE(config_.offsetText(0), QStringLiteral("0"));
        QCOMPARE(config_.cellText(0, ColValueMax), QStringLiteral("50.5"));
        // The scale must be the last cell announced.
        QCOMPARE(changed.last().at(1).toInt(), int(ColScale));
        QVERIFY(table.tooltipText(0, ColScale).startsWith(QStringLiteral("Raw Value    [min/max]: 0/100\n")));
    }

    void scalingDialogRefusesAnEmptyRawRange()
    {
        QWidget owner;
        TablePlotConfig table(config_, nets_, &owner);
        table.addCurveRow(0);
        const QString scale = config_.scaleText(0);
        MDialogScaleOffset* dialog = table.scaleDialog();
        // Starts as false, so the test also fails if the lambda does not run at all.
        bool stayedOpen = false;
        QTimer::singleShot(0, dialog, [&] {
            // Equal raw ends leave a span of 0, for which no scale exists, so OK has to keep the
            // dialog open.
            dialog->form().lineEditRawMin->setText(QStringLiteral("7"));
            dialog->form().lineEditRawMax->setText(QStringLiteral("7"));
            dialog->form().buttonOk->click();
            stayedOpen = dialog->isVisible();
            dialog->form().lineEditRawMax->setText(QString());
            dialog->form().buttonOk->click();
            // Joined with the first result, so both the zero span and the empty field must have
            // been refused.
            stayedOpen = stayedOpen && dialog->isVisible();
            // Closes the dialog without accepting it; otherwise slotCalcCmd() below would keep
            // waiting and the test would hang.
            dialog->reject();
        });
        QSignalSpy accepted(dialog, &MDialogScaleOffset::signalCalcAccept);
        table.slotCalcCmd(0);
        QVERIFY(stayedOpen);
        QVERIFY(accepted.isEmpty());
        // A refused and then cancelled dialog must leave the row with its earlier scaling.
        QCOMPARE(config_.scaleText(0), scale);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TablesTest)
#include "tables_test.moc"
