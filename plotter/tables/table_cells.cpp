/*
 * Lets combo boxes live in table cells and report a selection together with the row their cell has
 * at that moment, which is -1 until place has run.
 */
#include "tables/table_cells.h"

#include <QItemSelectionModel>
#include <QTableView>

#include "resources/grafon_resources.h"

QComboTableSupportItem::QComboTableSupportItem(const QStringList& entries, QTableView* table, int column)
    : table_(table), column_(column)
{
    addItems(entries);
    connectCombo();
}

QComboTableSupportItem::QComboTableSupportItem(QAbstractItemModel* model, QTableView* table, int column)
    : table_(table), column_(column)
{
    setModel(model);
    connectCombo();
}

void QComboTableSupportItem::connectCombo()
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    // Connected after the entries are filled in, so the initial selection is not reported.
    connect(this, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { emit signalComboSelChange(row(), index); });
    // pos is relative to the box; the table's own menu requests use viewport coordinates.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit signalCustomContextMenuRequested(mapTo(table_->viewport(), pos)); });
}

void QComboTableSupportItem::place(int row)
{
    // The persistent index moves with its row, and setIndexWidget hands ownership of the box to
    // the view.
    cell_ = table_->model()->index(row, column_);
    table_->setIndexWidget(cell_, this);
}

void QComboTableSupportItem::showIndex(int index)
{
    if (currentIndex() == index)
        return;
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
}

const QIcon& dragHandleIcon()
{
    static const QIcon icon = [] {
        initGrafonResources();
        return QIcon(QStringLiteral(":/MainWndPic/png/png-action/hamburger-move.png"));
    }();
    return icon;
}

bool isRowSelected(const QAbstractItemView* view, int row)
{
    const QItemSelectionModel* selection = view->selectionModel();
    // A view without a model has no selection model and counts as not selected.
    return selection && selection->isRowSelected(row, QModelIndex());
}
