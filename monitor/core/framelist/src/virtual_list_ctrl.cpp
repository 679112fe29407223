/*
 * A table view for models whose rows are fetched on demand. Before it paints, sizes a column or
 * shows a tool tip, it announces the needed rows through cacheHint, so that a directly connected
 * receiver can load them before the cells are read. Its delegate asks the list for row colours and
 * fixed-font columns at each cell. Scroll and selection notices are queued and reach their
 * receivers only after the view has finished its own handling.
 */
#include "framelist/virtual_list_ctrl.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Paints the owner's row colours under the default cell drawing.
class RowColorDelegate final : public QStyledItemDelegate {
public:
    // The list is also the Qt parent, so it deletes the delegate and the stored pointer stays
    // usable.
    explicit RowColorDelegate(CVirtualListCtrl* list) : QStyledItemDelegate(list), list_(list) { }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell = option;
        if (list_->m_bItemColors) {
            bool use = false;
            QColor background, focusedBackground;
            list_->GetItemColors(index.row(), use, background, focusedBackground);
            if (use) {
                const bool focusedRow = list_->currentIndex().row() == index.row();
                // Black counts as no focus colour, like an invalid one; the row then keeps its
                // usual selection drawing.
                if (focusedRow && focusedBackground.isValid() && focusedBackground != QColor(Qt::black)) {
                    // Without these flags the default drawing no longer puts its selection colour
                    // over the row's own, and the fill below takes place.
                    cell.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
                    background = focusedBackground;
                }
                if (!(cell.state & QStyle::State_Selected))
                    painter->fillRect(option.rect, background);
            }
        }
        // Bit n of the mask stands for column n, so a mask of 5 picks columns 0 and 2. The limit
        // keeps the shift within 64 bits.
        if (index.column() < 64 && (list_->m_fixedFontColumns >> index.column() & 1))
            cell.font.setStyleHint(QFont::TypeWriter), cell.font.setFamily(QStringLiteral("Courier"));
        QStyledItemDelegate::paint(painter, cell, index);
    }

private:
    CVirtualListCtrl* list_;
};

constexpr double kPixelsPerCharacter = 8.25;

}  // namespace

CVirtualListCtrl::CVirtualListCtrl(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new RowColorDelegate(this));
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // All rows share this height, which is what RowsPerPage divides by.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2);
    horizontalHeader()->setHighlightSections(false);
    // A heading wider than its column ends in "..." rather than losing its start.
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    setVerticalScrollMode(ScrollPerItem);
}

void CVirtualListCtrl::GetItemColors(int, bool& use, QColor&, QColor&)
{
    use = false;
}

int CVirtualListCtrl::RowsPerPage() const
{
    const int height = verticalHeader()->defaultSectionSize();
    // Counts whole rows only, but never less than one, so a page always has a valid last row.
    return height > 0 ? std::max(1, viewport()->height() / height) : 1;
}

void CVirtualListCtrl::EnsureRowVisible(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    // The scroll bar's range follows a row count change only at the next
    // layout; without it the scroll would stop at the old end.
    updateGeometries();
    scrollTo(model()->index(row, 0), EnsureVisible);
}

// Measures only the page on screen, by character count rather than by real text width. A longest
// text of 20 characters gives 165 pixels.
void CVirtualListCtrl::AutoSizeColumn(int column)
{
    if (!model() || column < 0 || column >= horizontalHeader()->count())
        return;
    const int top = rowAt(0);
    int longest = 0;
    if (top >= 0) {
        const int last = std::min(model()->rowCount() - 1, top + RowsPerPage() - 1);
        // Must come before the loop, which reads these rows from the model.
        Q_EMIT cacheHint(top, last);
        for (int row = top; row <= last; ++row)
            longest = std::max<int>(longest, model()->index(row, column).data().toString().size());
    }
    setColumnWidth(column, static_cast<int>(longest * kPixelsPerCharacter) & 0xFFFF);
}

void CVirtualListCtrl::SetSortArrow(int column, int direction)
{
    QHeaderView* header = horizontalHeader();
    if (column < 0) {
        header->setSortIndicatorShown(false);
        return;
    }
    header->setSortIndicatorShown(true);
    // Any direction other than 1 shows as descending.
    header->setSortIndicator(column, direction == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CVirtualListCtrl::SelectOnly(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex index = model()->index(row, 0);
    // Moves the current row and replaces the whole selection in one step.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void CVirtualListCtrl::paintEvent(QPaintEvent* event)
{
    if (model() && model()->rowCount() > 0) {
        const int first = std::max(0, rowAt(0));
        int last = rowAt(viewport()->height() - 1);
        // rowAt gives -1 when the rows end above the lower edge; the last row of the model then
        // closes the range.
        if (last < 0)
            last = model()->rowCount() - 1;
        Q_EMIT cacheHint(first, last);
    }
    QTableView::paintEvent(event);
}

void CVirtualListCtrl::focusOutEvent(QFocusEvent* event)
{
    // While the flag is set, the base class does not learn that the focus has gone.
    if (!m_bIgnoreKillFocus)
        QTableView::focusOutEvent(event);
}

void CVirtualListCtrl::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    post(&CVirtualListCtrl::listScroll);
}

void CVirtualListCtrl::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableView::selectionChanged(selected, deselected);
    // The flag is read now, not when the queued notice arrives, so it need only be set around the
    // change itself. It does not hold back the scroll notice below.
    if (!m_bNoSelectNotify && (!selected.isEmpty() || !deselected.isEmpty()))
        post(&CVirtualListCtrl::listSelection);
    if (!selected.isEmpty()) {
        const int row = selected.first().top();
        // Deselecting leaves the remembered row alone, so picking the same row again posts no
        // scroll notice.
        if (row != lastSelectedRow_) {
            lastSelectedRow_ = row;
            post(&CVirtualListCtrl::listScroll);
        }
    }
}

// A tool tip asks for a row that may lie outside the painted window.
bool CVirtualListCtrl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const int row = rowAt(static_cast<QHelpEvent*>(event)->pos().y());
        if (row >= 0)
            Q_EMIT cacheHint(row, row);
    }
    return QTableView::viewportEvent(event);
}

// Runs the signal from the event loop, so receivers may change the list without re-entering the
// handler that posted it. Qt drops the call if the list is destroyed first. Several posts are not
// merged.
void CVirtualListCtrl::post(void (CVirtualListCtrl::*signal)())
{
    QMetaObject::invokeMethod(
        this, [this, signal] { (this->*signal)(); }, Qt::QueuedConnection);
}
