#pragma once

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>

#include "config/curve_config.h"

class IFTooltipTextGenerator;

// The curve configuration as a table model: every cell reads and writes the
// engine's CurveConfig; the model itself keeps only what belongs to the
// view (row header numbers, read-only columns).
class CurveConfigModel : public QAbstractTableModel {
    Q_OBJECT
public:
    CurveConfigModel(CurveConfig& config, const IFTooltipTextGenerator* tooltips, QObject* parent = nullptr);

    CurveConfig& config() const { return config_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override;

    void insertConfigRow(int row, int headerNumber);
    void removeConfigRow(int row);
    void clearConfigRows();
    // The configuration changed behind the model's back (a file was loaded).
    void reload();
    // Every cell of the row may have changed.
    void rowChanged(int row);
    void cellChanged(int row, int column);
    void setColumnReadOnly(int column, bool readOnly);
    bool isColumnReadOnly(int column) const { return readOnly_.contains(column); }

private:
    CurveConfig& config_;
    const IFTooltipTextGenerator* tooltips_;
    QStringList headerNumbers_;
    QSet<int> readOnly_;
};

// Whether text is a bit-rate value the "BTR$ / Num" cell of a row of this
// kind accepts: a register value for "btr", a rate of 0 or more for "num".
bool acceptableBtrText(const QString& kind, const QString& text);
