/*
 * Lists the bookmarks of a CBookmarkStore in a table, with buttons and keys to step through, edit
 * and delete them. The model reads row texts from the store on demand, and the dialog puts a list
 * and six buttons around it. Selecting a row, stepping or pressing Enter leads to
 * selectBookmarkRow, which the frame list follows; loading, saving and clearing are merely
 * signalled to the owner. While the store's mode flag is set, one explanatory row stands in for
 * the bookmarks. Nothing here watches the store, so Refresh must follow a change made elsewhere.
 */
#include "logview/bookmark_dlg.h"

#include "framelist/virtual_list_ctrl.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace logview {

namespace {

// The numbers become object names such as "control1508", by which Control() finds the widgets, so
// they must stay unique within the dialog.
enum ControlId {
    kNextButton = 1508,
    kPreviousButton = 1165,
    kDeleteButton = 1509,
    kClearAllButton = 1510,
    kSaveButton = 1513,
    kLoadButton = 1514,
    kBookmarkList = 1511,
};

struct ColumnSpec {
    const char* title;
    Qt::Alignment alignment;
    int width;
};
// The order is that of the texts GetRowTexts fills in, and Remark must stay at kRemarkColumn.
constexpr ColumnSpec kColumns[5] = {{"Frame", Qt::AlignRight, 64},
                                    {"Time", Qt::AlignLeft, 96},
                                    {"Id", Qt::AlignLeft, 98},
                                    {"L", Qt::AlignRight, 26},
                                    {"Remark", Qt::AlignLeft, 170}};

const std::array<std::string, 5> kMarksOnlyTexts = {"Bookmark", "list in stop/pause", "", "",
                                                    "List only in stop/pause available"};

// Takes one byte per character, matching the encoding in which setData stores a remark.
QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

}  // namespace

void BookmarkListModel::SetStore(CBookmarkStore* store, bool linMode)
{
    // Both members are set before Refresh, because the reset makes attached views ask for the row
    // count at once. The pointer is not owned here, so the store must outlive its use or be
    // replaced by another call.
    store_ = store;
    linMode_ = linMode;
    Refresh();
}

void BookmarkListModel::Refresh()
{
    beginResetModel();
    cachedRow_ = -1;
    endResetModel();
}

int BookmarkListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !store_)
        return 0;
    return store_->GetModeFlag() ? 1 : store_->GetListCount();
}

// A view asks cell by cell, so caching one row spares the store four of five calls when a row is
// painted. The caller must have checked store_, and must use the result before asking for another
// row, which overwrites it.
const std::array<std::string, 5>& BookmarkListModel::texts(int row) const
{
    if (store_->GetModeFlag())
        return kMarksOnlyTexts;
    if (row != cachedRow_) {
        store_->GetRowTexts(row, cached_, linMode_);
        cachedRow_ = row;
    }
    return cached_;
}

QVariant BookmarkListModel::data(const QModelIndex& index, int role) const
{
    if (!store_ || !index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(kColumns[index.column()].alignment | Qt::AlignVCenter);
    // The edit role gets the same text as the display role, so the editor opens with the present
    // remark.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return latin1(texts(index.row())[static_cast<std::size_t>(index.column())]);
}

bool BookmarkListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !store_ || index.column() != kRemarkColumn || store_->GetModeFlag())
        return false;
    Bookmark* bookmark = store_->GetListItem(index.row());
    if (!bookmark)
        return false;
    bookmark->remark = value.toString().trimmed().toLatin1().toStdString();
    // The cache goes before the signal, since views answer dataChanged by reading the cell again
    // and would otherwise get the old remark.
    cachedRow_ = -1;
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags BookmarkListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // This must agree with the conditions in setData, or an editor would open whose input is then
    // refused.
    if (index.column() == kRemarkColumn && store_ && !store_->GetModeFlag())
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant BookmarkListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= 5)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kColumns[section].title);
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(kColumns[section].alignment | Qt::AlignVCenter);
    return {};
}

BookmarkButtons BookmarkButtonStates(CBookmarkStore* store, bool rowSelected)
{
    BookmarkButtons buttons;
    if (!store)
        return buttons;
    // With the mode flag set, the explanatory row counts as one: Clear all stays enabled, while
    // stepping, which needs two rows, is off.
    const int listed = store->GetModeFlag() ? 1 : store->GetListCount();
    buttons.next = listed > 1;
    buttons.previous = listed > 1;
    buttons.clearAll = listed >= 1;
    buttons.remove = listed >= 1 && rowSelected;
    buttons.save = !store->GetModeFlag() && listed > 0;
    // Loading depends on the log having entries, not on listed bookmarks, so it is possible while
    // the list is empty.
    buttons.load = !store->GetModeFlag() && store->Store() && store->Store()->GetCount() > 0;
    return buttons;
}

int BookmarkFrameRow(CBookmarkStore* store, int listRow)
{
    // Callers compare the result with -1 instead of testing for a negative number, because a
    // hidden row 7 is passed on as -8.
    const Bookmark* bookmark = store && !store->GetModeFlag() ? store->GetListItem(listRow) : nullptr;
    return bookmark ? bookmark->row : -1;
}

CBookmarkDlg::CBookmarkDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Bookmarks"));
    setMinimumSize(296, 150);
    resize(600, 280);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    // The positions here are those of buttons_, on which the connections below and the array in
    // updateButtons rely.
    const std::array<std::pair<int, const char*>, 6> buttons = {{{kNextButton, "&Next"},
                                                                 {kPreviousButton, "&Previous"},
                                                                 {kDeleteButton, "&Delete"},
                                                                 {kClearAllButton, "&Clear all"},
                                                                 {kSaveButton, "&Save"},
                                                                 {kLoadButton, "&Load"}}};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto* button = new QPushButton(QString::fromLatin1(buttons[i].second), this);
        button->setObjectName(QStringLiteral("control%1").arg(buttons[i].first));
        // Otherwise QDialog would let Enter press a button.
        button->setAutoDefault(false);
        row->addWidget(button);
        buttons_[i] = button;
    }
    row->addStretch();
    layout->addLayout(row);
    list_ = new CVirtualListCtrl(this);
    list_->setObjectName(QStringLiteral("control%1").arg(kBookmarkList));
    list_->setModel(&model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setShowGrid(true);
    list_->m_bIgnoreKillFocus = true;
    list_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::CurrentChanged |
                           QAbstractItemView::EditKeyPressed);
    list_->horizontalHeader()->setSectionsMovable(true);
    // The widths of the columns, widened where this font needs more for a typical cell.
    const std::array<const char*, 5> samples = {"0000000", "00:00:00.000.000", "ID29:0x1FFFFFFF", "64", ""};
    for (int column = 0; column < 5; ++column) {
        // The 12 pixels are room beside the text. Remark has an empty sample, so it needs 12 and
        // keeps its 170.
        const int needed = list_->fontMetrics().horizontalAdvance(QLatin1String(samples[column])) + 12;
        list_->horizontalHeader()->resizeSection(column, std::max(kColumns[column].width, needed));
    }
    layout->addWidget(list_);

    connect(buttons_[0], &QPushButton::clicked, this, [this] { step(true); });
    connect(buttons_[1], &QPushButton::clicked, this, [this] { step(false); });
    connect(buttons_[2], &QPushButton::clicked, this, [this] { deleteSelected(); });
    connect(buttons_[3], &QPushButton::clicked, this, [this] { Q_EMIT clearBookmarks(); });
    connect(buttons_[4], &QPushButton::clicked, this, [this] { Q_EMIT saveBookmarks(); });
    connect(buttons_[5], &QPushButton::clicked, this, [this] { Q_EMIT loadBookmarks(); });
    // Runs when the user selects in the list; selectListRow silences it for selections made by the
    // program.
    connect(list_, &CVirtualListCtrl::listSelection, this, [this] {
        updateButtons();
        const int row = BookmarkFrameRow(model_.Store(), selectedRow());
        if (row != -1)
            Q_EMIT selectBookmarkRow(row);
    });
    updateButtons();
}

QWidget* CBookmarkDlg::Control(int id) const
{
    return findChild<QWidget*>(QStringLiteral("control%1").arg(id));
}

void CBookmarkDlg::SetStore(CBookmarkStore* store, bool linMode)
{
    model_.SetStore(store, linMode);
    updateButtons();
}

void CBookmarkDlg::Refresh()
{
    // The model reset drops the selection, so the row number is kept and selected again if it
    // still exists. After row 1 of three is deleted, the following bookmark is selected; after row
    // 2, none is.
    const int row = selectedRow();
    model_.Refresh();
    if (row >= 0 && row < model_.rowCount())
        list_->SelectOnly(row);
    updateButtons();
}

void CBookmarkDlg::SelectBookmark(const Bookmark* bookmark)
{
    if (!bookmark)
        return;
    // The reset comes first, so that the position is checked against the present count and the
    // selection made next is not lost.
    model_.Refresh();
    if (bookmark->listPosition >= 0 && bookmark->listPosition < model_.rowCount())
        selectListRow(bookmark->listPosition);
    updateButtons();
}

int CBookmarkDlg::selectedRow() const
{
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CBookmarkDlg::selectListRow(int row)
{
    // With the notification held back, step() can emit selectBookmarkRow exactly once itself, and
    // SelectBookmark does not send the frame list a jump. The buttons are therefore updated by
    // hand below.
    list_->m_bNoSelectNotify = true;
    list_->SelectOnly(row);
    list_->m_bNoSelectNotify = false;
    list_->EnsureRowVisible(row);
    updateButtons();
}

void CBookmarkDlg::updateButtons()
{
    const BookmarkButtons states = BookmarkButtonStates(model_.Store(), selectedRow() >= 0);
    const std::array<bool, 6> enabled = {states.next,     states.previous, states.remove,
                                         states.clearAll, states.save,     states.load};
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setEnabled(enabled[i]);
    // Positions 2 and 3 are Delete and Clear all. The dialog takes the focus from them so that its
    // keys go on working.
    if (!enabled[2] && !enabled[3] && (buttons_[2]->hasFocus() || buttons_[3]->hasFocus()))
        setFocus();
}

void CBookmarkDlg::step(bool forward)
{
    const int count = model_.rowCount();
    if (count == 0)
        return;
    const int row = selectedRow();
    int next = 0;
    // Both directions wrap, and without a selection they start at the first or last row. Of three
    // rows, forward from 2 gives 0 and backward from 0 gives 2.
    if (forward)
        next = row < 0 || row + 1 >= count ? 0 : row + 1;
    else
        next = row <= 0 ? count - 1 : row - 1;
    selectListRow(next);
    const int frameRow = BookmarkFrameRow(model_.Store(), next);
    if (frameRow != -1)
        Q_EMIT selectBookmarkRow(frameRow);
}

void CBookmarkDlg::deleteSelected()
{
    CBookmarkStore* store = model_.Store();
    const Bookmark* bookmark = store ? store->GetListItem(selectedRow()) : nullptr;
    if (!bookmark)
        return;
    // The store is addressed by load index, not by list row. The list is not refreshed here: the
    // receiver of bookmarksChanged has to do that.
    store->Toggle(bookmark->loadIndex, true);
    Q_EMIT bookmarksChanged();
}

void CBookmarkDlg::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (event->key() == Qt::Key_F2) {
        step(!shift);
    } else if (control && event->key() == Qt::Key_O) {
        Q_EMIT loadBookmarks();
    } else if (control && event->key() == Qt::Key_S) {
        Q_EMIT saveBookmarks();
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && list_->hasFocus()) {
        const int row = BookmarkFrameRow(model_.Store(), selectedRow());
        if (row != -1)
            Q_EMIT selectBookmarkRow(row);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        return;  // OK does nothing
    } else {
        // Escape is among the keys handled there, and ends in reject().
        QDialog::keyPressEvent(event);
    }
}

void CBookmarkDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later shows leave the focus where the user had it.
    if (firstShow_) {
        firstShow_ = false;
        list_->setFocus();
    }
}

// Escape and the window's close button both arrive here. Hiding without calling QDialog::reject()
// keeps the dialog for the next show and emits neither rejected nor finished.
void CBookmarkDlg::reject()
{
    hide();
    Q_EMIT windowHidden();
}

}  // namespace logview
