/*
 * A table view whose items can span several rows. The model's row kind drives everything: above 1
 * it marks the main row of an item with that many lines, 1 a single-line item, and a negative
 * value a further line of the item above. The delegate derives the tree box, connectors and grid
 * from the kinds of a row and its successor, while mouse, keyboard and activation handlers ask the
 * model to expand or collapse. Item numbers and row numbers differ once something is expanded, so
 * the code converts between them through the model.
 */
#include "framelist/multi_line_list_ctrl.h"

#include "widgets/colorref.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <set>

namespace {

constexpr int kToggleZone = 15;  // pixels from the left edge that toggle an item
constexpr int kTreeIndent = 12;

// Where a cell's drawing starts; the first column's text follows its tree box.
int CellIndent(int column)
{
    return column == 0 ? 2 : 6;
}

// Must agree with the offsets paint() uses, because ColumnWidthFor sizes columns by it: 14 pixels
// in the first column, 6 in the others.
int TextIndent(int column)
{
    return CellIndent(column) + (column == 0 ? kTreeIndent : 0);
}

// Draws a cell completely: background, text, the tree box and connectors
// in the first column, and the grid lines.
class MultiLineDelegate final : public QStyledItemDelegate {
public:
    explicit MultiLineDelegate(CMultiLineListCtrl* list) : QStyledItemDelegate(list), list_(list) { }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const CMultiLineListCtrl::Look& look = list_->look();
        const QRect cell = option.rect;
        const int x = cell.left() + CellIndent(index.column());
        const int y = cell.top();
        const int kind = index.data(CMultiLineListModel::RowKindRole).toInt();
        // On the last row this asks for one row past the end, so GetRowKind has to accept that
        // index.
        const int nextKind = list_->Items().GetRowKind(index.row() + 1);
        const bool lastRow = index.row() + 1 == list_->Items().rowCount();
        const bool multiLineMain = kind > 1;
        // Expansion is read from the neighbour: a main row of kind 3 followed by a negative kind
        // is open, and followed by another item it is collapsed.
        const bool expanded = multiLineMain && nextKind < 0;

        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        const bool active = list_->hasFocus();
        const QPalette& palette = option.palette;
        painter->fillRect(cell, selected ? (active ? palette.highlight() : palette.button()) : palette.base());
        painter->setPen(selected && active ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text));

        QString text = index.data(Qt::DisplayRole).toString();
        if (multiLineMain && !expanded && look.joinCollapsedLines)
            text = index.data(CMultiLineListModel::JoinedTextRole).toString();

        QRect textRect = cell.adjusted(x - cell.left(), 0, 0, 0);
        const QPen dotted(look.treeLine, 1, Qt::DotLine);
        if (index.column() == 0) {
            textRect.setLeft(textRect.left() + kTreeIndent);
            if (multiLineMain) {
                painter->setPen(QPen(look.treeLine, 1));
                // The box is centred on x + 4, y + 9. The horizontal stroke makes a minus; a
                // collapsed item gets the vertical stroke too, making a plus. An open one gets a
                // dotted line from just below the box to the cell's bottom, where the next row's
                // connector takes over.
                painter->drawRect(x, y + 5, 8, 8);
                painter->drawLine(x + 2, y + 9, x + 6, y + 9);
                if (expanded) {
                    painter->setPen(dotted);
                    painter->drawLine(x + 4, y + 14, x + 4, cell.bottom());
                } else {
                    painter->drawLine(x + 4, y + 7, x + 4, y + 11);
                }
            } else if (kind < 0) {
                painter->setPen(dotted);
                // The item's last line ends its connector in a corner at y + 9; lines before it
                // run the full height so that the pieces join up.
                const bool lastOfItem = lastRow || nextKind >= 0;
                if (lastOfItem) {
                    painter->drawLine(x + 4, y, x + 4, y + 9);
                    painter->drawLine(x + 4, y + 9, x + 7, y + 9);
                } else {
                    painter->drawLine(x + 4, y, x + 4, cell.bottom());
                }
            }
            // Drawing the tree changed the pen, so the text colour is set again before the text is
            // drawn.
            painter->setPen(selected && active ? palette.color(QPalette::HighlightedText)
                                               : palette.color(QPalette::Text));
        }
        const QString shown = option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);

        if (look.gridLines)
            paintGrid(painter, cell, index, lastRow || nextKind >= 0);
        painter->restore();
    }

private:
    // Marks the end of an item more strongly than the lines within it. With vertical lines on,
    // inner lines are light and start 15 pixels in on the first column, clear of the tree; with
    // them off, inner lines vanish and item ends turn light. Each column but the first draws its
    // left edge, and the last one its right edge as well.
    void paintGrid(QPainter* painter, const QRect& cell, const QModelIndex& index, bool endsItem) const
    {
        const CMultiLineListCtrl::Look& look = list_->look();
        const bool verticalLines = !look.noVerticalLines;
        if (index.column() != 0 && verticalLines) {
            painter->setPen(list_->m_bThemed ? look.lightLine : look.verticalLine);
            painter->drawLine(cell.topLeft(), cell.bottomLeft());
            if (index.column() + 1 == list_->Items().columnCount())
                painter->drawLine(cell.topRight(), cell.bottomRight());
        }
        const int bottom = cell.bottom();
        if (endsItem) {
            painter->setPen(verticalLines ? look.verticalLine : look.lightLine);
            painter->drawLine(cell.left(), bottom, cell.right(), bottom);
        } else if (verticalLines) {
            painter->setPen(look.lightLine);
            painter->drawLine(cell.left() + (index.column() == 0 ? kToggleZone : 0), bottom, cell.right(), bottom);
        }
    }

    CMultiLineListCtrl* list_;
};

}  // namespace

CMultiLineListCtrl::CMultiLineListCtrl(QWidget* parent) : QTableView(parent)
{
    setModel(&model_);
    // The view does not take ownership of a delegate; the parent passed to its constructor deletes
    // it.
    setItemDelegate(new MultiLineDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setEditTriggers(NoEditTriggers);
    // The delegate draws the grid itself, so Qt's own must stay off.
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // At least 18 pixels, which leaves room for the tree box and the connector below it whatever
    // the font.
    verticalHeader()->setDefaultSectionSize(std::max(18, fontMetrics().height() + 2));
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QAbstractItemView::activated, this, &CMultiLineListCtrl::activateRow);
}

// Width at which paint() shows the text without eliding it: a 40 pixel text needs 47 in column 2
// and 55 in column 0.
int CMultiLineListCtrl::ColumnWidthFor(int column, const QString& text) const
{
    return TextIndent(column) + fontMetrics().horizontalAdvance(text) + 1;
}

// Expands the item first, even to deselect, so that each of its lines has a row to act on. An item
// at row 4 with three lines covers rows 4 to 6; an item without a row is ignored.
void CMultiLineListCtrl::SelectMultiLineItem(int item, bool select)
{
    model_.SetItemExpanded(item, true);
    const int row = model_.ItemToRow(item);
    if (row < 0)
        return;
    const int lines = std::max(1, model_.GetRowKind(row));
    const QItemSelection rows(model_.index(row, 0), model_.index(row + lines - 1, model_.columnCount() - 1));
    selectionModel()->select(rows, select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

// Several selected lines of one item count once, and the set returns items in ascending order. The
// -1 dropped here stands for a row without an item.
QList<int> CMultiLineListCtrl::GetSelectedItems() const
{
    std::set<int> items;
    for (const QModelIndex& row : selectionModel()->selectedRows())
        items.insert(model_.RowToItem(row.row()));
    items.erase(-1);
    return QList<int>(items.begin(), items.end());
}

// Repaints the whole viewport, since the box on a main row depends on the row after it.
void CMultiLineListCtrl::ToggleRow(int row)
{
    model_.ToggleRow(row);
    viewport()->update();
}

void CMultiLineListCtrl::SetVerticalLineColor(std::uint32_t colour)
{
    look_.verticalLine = FromColorRef(colour);
    viewport()->update();
}

void CMultiLineListCtrl::SetGridLines(bool gridOn, bool verticalLinesOn)
{
    look_.gridLines = gridOn;
    look_.noVerticalLines = !verticalLinesOn;
}

void CMultiLineListCtrl::SetJoinCollapsedLines(bool join)
{
    look_.joinCollapsedLines = join;
}

void CMultiLineListCtrl::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    // Single-line items have nothing to toggle; further lines of an item do toggle it.
    if (index.isValid() && index.column() == 0 && model_.GetRowKind(index.row()) != 1) {
        const int firstColumnLeft = columnViewportPosition(0);
        // The second test covers horizontal scrolling: with the column scrolled 30 pixels left, a
        // click at x = 5 is 35 pixels into it, away from the box. Toggling comes first, so the
        // base class then handles the click against the changed rows.
        if (event->pos().x() < kToggleZone && event->pos().x() - firstColumnLeft < kToggleZone)
            ToggleRow(index.row());
    }
    QTableView::mousePressEvent(event);
}

void CMultiLineListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The double-click toggles through the activation below; the latch
    // only holds back repeated Enter presses.
    activationLatch_ = false;
    QTableView::mouseDoubleClickEvent(event);
}

void CMultiLineListCtrl::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (text == QLatin1String("+") || text == QLatin1String("-")) {
        const QModelIndexList selected = selectionModel()->selectedRows();
        if (!selected.isEmpty()) {
            const int item = model_.RowToItem(selected.first().row());
            if (text == QLatin1String("-")) {
                // Collapsing removes the further lines, so the current cell and selection move to
                // the main row beforehand; a line about to vanish could not keep them.
                const int mainRow = model_.ItemToRow(item);
                setCurrentIndex(model_.index(mainRow, 0));
                selectionModel()->select(model_.index(mainRow, 0),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
            model_.SetItemExpanded(item, text == QLatin1String("+"));
            viewport()->update();
        }
    }
    QTableView::keyPressEvent(event);
}

void CMultiLineListCtrl::activateRow(const QModelIndex& index)
{
    // The first activation toggles and sets the latch, and later ones are dropped until it is
    // cleared; otherwise a held Enter key would open and close the item over and over. Single-line
    // rows return before the latch is set.
    if (activationLatch_ || model_.GetRowKind(index.row()) == 1)
        return;
    activationLatch_ = true;
    ToggleRow(index.row());
}
