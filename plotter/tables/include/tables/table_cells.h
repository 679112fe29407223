#pragma once

#include <QComboBox>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QString>

class QAbstractItemModel;
class QAbstractItemView;
class QTableView;

// Produces the tooltip of a cell when Qt asks for it.
class IFTooltipTextGenerator {
public:
    virtual QString tooltipText(int row, int column) const = 0;
    virtual ~IFTooltipTextGenerator() = default;
};

// A combo box shown in a table cell. Its selection is the cell's value: a
// change the user makes is reported with the cell's current row, which
// follows rows inserted or removed above it. A right-click asks for the
// table's context menu.
class QComboTableSupportItem : public QComboBox {
    Q_OBJECT
public:
    // Over a list of entries, or over a shared model.
    QComboTableSupportItem(const QStringList& entries, QTableView* table, int column);
    QComboTableSupportItem(QAbstractItemModel* model, QTableView* table, int column);

    // Puts the box into its cell of row.
    void place(int row);
    int row() const { return cell_.isValid() ? cell_.row() : -1; }
    int column() const { return column_; }
    // Selects an entry without reporting it (the model already holds it).
    void showIndex(int index);

signals:
    void signalComboSelChange(int row, int index);
    void signalCustomContextMenuRequested(const QPoint& pos);

private:
    void connectCombo();

    QTableView* table_;
    int column_;
    QPersistentModelIndex cell_;
};

// The picture in the row header of both curve tables.
const QIcon& dragHandleIcon();

// Whether the view's selection holds the whole of row (or any cell of it).
bool isRowSelected(const QAbstractItemView* view, int row);
