#pragma once

#include <QAbstractTableModel>
#include <QTableView>

#include <array>
#include <vector>

class CurveConfig;
class QComboTableSupportItem;
class TablePlotConfig;

enum DescriptionColumn {
    DescColor,
    DescName,
    DescEnable,
    DescRawValue,
    DescCurrentValue,
    DescTime,
    DescCount,
    DescUnit,
    DescStyle,
    DescMarker1,
    DescMarker2,
};
inline constexpr int kDescriptionColumnCount = 11;

// The description table's cells: colour, name, unit, Enable and Style come
// from the curve configuration; the readouts of a run and of the markers
// are the table's own.
class CurveDescriptionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CurveDescriptionModel(CurveConfig& config, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;

    void insertDescriptionRow(int row, int headerNumber);
    void removeDescriptionRow(int row);
    void clearRows();
    void reload();
    void cellChanged(int row, int column);
    QString text(int row, int column) const;
    // The Current Value cell turns red with a tooltip while the curve has
    // values outside its value axis.
    void setOutOfRange(int row, bool outside);
    void setText(int row, int column, const QString& text);

private:
    using Readouts = std::array<QString, kDescriptionColumnCount>;
    CurveConfig& config_;
    std::vector<Readouts> readouts_;
    std::vector<bool> outOfRange_;
    QStringList headerNumbers_;
};

// The lower curve table: per curve whether it is shown, its style and its
// latest values. The user changes only Enable and Style.
class TablePlotDescription : public QTableView {
    Q_OBJECT
public:
    explicit TablePlotDescription(TablePlotConfig* configTable);

    CurveDescriptionModel* descriptionModel() const { return model_; }
    int rowCount() const { return model_->rowCount(); }
    void insertCurveRow(int row);
    void removeRow(int row);
    void clearTableRows();
    // Shows the configuration anew after a loader changed it.
    void reloadFromConfig();
    void refreshFromConfigRow(int row);

    void setCurveEnabled(int row, bool on);
    bool isCurveEnabled(int row) const;
    int styleIndex(int row) const;
    void setStyleIndex(int row, int index);
    QString cellText(int row, int column) const { return model_->text(row, column); }
    void setRowNameText(int row, const QString& text) { model_->setText(row, DescName, text); }
    void setRawValueText(int row, const QString& text) { model_->setText(row, DescRawValue, text); }
    void setCurrentValueText(int row, const QString& text) { model_->setText(row, DescCurrentValue, text); }
    void setTimeText(int row, const QString& text) { model_->setText(row, DescTime, text); }
    void setCountText(int row, const QString& text) { model_->setText(row, DescCount, text); }
    void setUnitText(int row, const QString& text) { model_->setText(row, DescUnit, text); }
    void setMarker1Text(int row, const QString& text) { model_->setText(row, DescMarker1, text); }
    void setMarker2Text(int row, const QString& text) { model_->setText(row, DescMarker2, text); }
    void setRowColor(int row) { model_->cellChanged(row, DescColor); }
    void setCurrentValueOutOfRange(int row, bool outside) { model_->setOutOfRange(row, outside); }

signals:
    void cellChanged(int row, int column);

private:
    void createStyleCombo(int row);
    QComboTableSupportItem* styleCombo(int row) const;

    TablePlotConfig* configTable_;
    CurveConfig& config_;
    CurveDescriptionModel* model_;
    QStringList styleNames_;
};
