#pragma once

#include <QStringListModel>
#include <QTableView>

#include <vector>

#include "acquisition/can_net_info.h"
#include "config/curve_config.h"
#include "tables/table_cells.h"

class CurveConfigModel;
class MDialogScaleOffset;

// The curve configuration table: one row per curve, shown and edited in the
// engine's CurveConfig. Edits the user makes reach the owner as
// cellChanged(row, column), combo selections included; changes made through
// the accessors with the table's signals blocked do not.
class TablePlotConfig : public QTableView, public IFTooltipTextGenerator {
    Q_OBJECT
public:
    // nets: the owner's net table, read for the Net lists and tooltips.
    // owner: parent of the scaling dialog.
    TablePlotConfig(CurveConfig& config, const CanNetTable& nets, QWidget* owner);
    ~TablePlotConfig() override;

    CurveConfig& config() const { return config_; }
    CurveConfigModel* configModel() const { return model_; }
    int rowCount() const { return config_.rowCount(); }

    void addCurveRow(int row);
    void removeTableRow(int row);
    void clearTable();
    // Shows the configuration anew after a loader changed it.
    void reloadFromConfig();

    QString cellText(int row, int column) const { return config_.cellText(row, column); }
    void setCellText(int row, int column, const QString& text);
    void setMaskText(int row, std::uint64_t mask, int dataType, bool decimal);
    void setRowColor(int row, const QColor& color);

    void setNetComboIndex(int row, int index);
    void setPosText(int row, const QString& text);
    void setDataTypeIndex(int row, int index);
    void setByteOrderIndex(int row, int index);
    void setAxisIndex(int row, int index);
    void set29BitId(int row, bool on);

    BitrateSetting bitrateSetting(int row) const { return config_.bitrateSetting(row); }
    void setRowBitrate(int row, const BitrateSetting& setting, bool initial);
    void updateBtrColumnVisibility();
    void fillNetCombos();
    void selectNet(int row, int net);
    void presetNetList(const QStringList& entries);
    QStringListModel* netListModel() { return &netList_; }

    // Whole columns made read-only (combo boxes disabled) or editable again.
    void setColumnReadOnly(int column, bool readOnly);

    QString tooltipText(int row, int column) const override;
    Qt::MouseButtons lastMouseButtons() const { return lastMouseButtons_; }
    MDialogScaleOffset* scaleDialog();

    QComboTableSupportItem* comboAt(int row, int column) const;

signals:
    void cellChanged(int row, int column);
    void cellClicked(int row, int column);
    void cellDoubleClicked(int row, int column);
    void itemSelectionChanged();

public slots:
    void slotCalcCmd(int row);
    void slotRefreshCalcDataInTable(int row);
    void slotDataTypeCurveSelection(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setNetEntries();
    void createCombos(int row);
    void showRowCombos(int row);
    void onComboChanged(int column, int row, int index);
    void emitCellChanged(int row, int column);

    CurveConfig& config_;
    const CanNetTable& nets_;
    QWidget* owner_;
    CurveConfigModel* model_;
    QStringListModel netList_;
    QStringList posEntries_;
    MDialogScaleOffset* scaleDialog_ = nullptr;
    Qt::MouseButtons lastMouseButtons_;
};

// The Net tooltip of a discovered net: board id, versions, features, status
// and time-stamp frequency.
QString netTooltip(const CanNetInfo& info);
// The Mask tooltip of a mask on a data type.
QString maskTooltip(std::uint64_t mask, int dataType);
