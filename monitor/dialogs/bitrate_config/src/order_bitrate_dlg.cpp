/*
 * Lets the user reorder a list of bitrates or, with removeMode set, pick entries to remove.
 * SetEntries must come before the dialog is shown; showEvent then copies the caller's list into
 * lines_, and the buttons change that copy through MoveListLine and RemoveListLine, with fillList
 * redrawing it each time. Only OK in order mode writes lines_ back, while in remove mode the
 * chosen entries gather in removed_. The dialog handles pointers and does not delete an entry
 * itself.
 */
#include "dialogs/order_bitrate_dlg.h"

#include "dialogs/bitrate_config_model.h"
#include "dialogs/control_name.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kList = 1678;
constexpr int kUpDown = 1679;
constexpr int kRemove = 1680;
constexpr int kOk = 1;
constexpr int kCancel = 2;

QToolButton* arrowButton(Qt::ArrowType arrow, const QString& name)
{
    auto* button = new QToolButton;
    button->setArrowType(arrow);
    button->setObjectName(name);
    // Holding an arrow down repeats the click, so a line can travel several places in one press.
    button->setAutoRepeat(true);
    return button;
}

}  // namespace

COrderBitrateDlg::COrderBitrateDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Order Bitrate List"));
    auto* layout = new QGridLayout(this);
    list_ = Named(new QListWidget, kList);
    list_->setMinimumSize(460, 300);
    layout->addWidget(list_, 0, 0, 2, 1);
    upDown_ = Named(new QWidget, kUpDown);
    auto* arrows = new QVBoxLayout(upDown_);
    arrows->setContentsMargins(0, 0, 0, 0);
    QToolButton* up = arrowButton(Qt::UpArrow, QStringLiteral("up"));
    QToolButton* down = arrowButton(Qt::DownArrow, QStringLiteral("down"));
    arrows->addWidget(up);
    arrows->addWidget(down);
    // The arrows and the remove button have a column each; showEvent leaves only the one visible
    // that suits the mode.
    layout->addWidget(upDown_, 0, 1, Qt::AlignTop);
    remove_ = Named(new QToolButton, kRemove);
    remove_->setText(QStringLiteral("x"));
    layout->addWidget(remove_, 0, 2, Qt::AlignTop);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    Named(buttons->button(QDialogButtonBox::Ok), kOk);
    Named(buttons->button(QDialogButtonBox::Cancel), kCancel);
    layout->addWidget(buttons, 2, 0, 1, 3);

    // Row 0 is at the top, so moving up is -1.
    connect(up, &QToolButton::clicked, this, [this] { move(-1); });
    connect(down, &QToolButton::clicked, this, [this] { move(1); });
    connect(remove_, &QToolButton::clicked, this, &COrderBitrateDlg::removeSelected);
    connect(buttons, &QDialogButtonBox::accepted, this, &COrderBitrateDlg::onOk);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Keeps the pointer to the caller's vector, which must therefore outlive the dialog's use of it.
// current is the entry to select at first.
void COrderBitrateDlg::SetEntries(std::vector<processing::BitrateEntry*>* entries, processing::BitrateEntry* current)
{
    entries_ = entries;
    current_ = current;
}

void COrderBitrateDlg::showEvent(QShowEvent* event)
{
    if (removeMode)
        setWindowTitle(QStringLiteral("Remove Bitrates"));
    upDown_->setVisible(!removeMode);
    remove_->setVisible(removeMode);
    // Working on a copy means that Cancel leaves the caller's list as it was. Without a list the
    // dialog shows an empty one.
    lines_ = entries_ ? *entries_ : std::vector<processing::BitrateEntry*>{};
    const auto found = std::find(lines_.begin(), lines_.end(), current_);
    // An entry that is not in the list, or null, selects the first row.
    fillList(found == lines_.end() ? 0 : static_cast<int>(found - lines_.begin()));
    QDialog::showEvent(event);
}

// Redraws the whole list from lines_, so that rows and vector positions stay equal; move,
// removeSelected and onOk index lines_ by row.
void COrderBitrateDlg::fillList(int selected)
{
    list_->clear();
    for (const processing::BitrateEntry* entry : lines_)
        list_->addItem(QString::fromStdString(processing::FormatBitrateEntry(*entry, true)));
    // For an empty list this is min(selected, -1), so no row is selected.
    list_->setCurrentRow(std::min(selected, list_->count() - 1));
    remove_->setEnabled(!lines_.empty());
}

void COrderBitrateDlg::move(int delta)
{
    // The current row is read and the line moved before fillList clears the widget, which would
    // lose the selection.
    fillList(bitrateconfig::MoveListLine(lines_, list_->currentRow(), delta));
}

void COrderBitrateDlg::removeSelected()
{
    fillList(bitrateconfig::RemoveListLine(lines_, list_->currentRow(), removed_));
}

void COrderBitrateDlg::onOk()
{
    // In remove mode the caller's list still holds the removed entries; removed_ tells which they
    // are.
    if (!removeMode && entries_)
        *entries_ = lines_;
    const int row = list_->currentRow();
    // Leaves the selected entry as the current one, or null when no row is selected, as after
    // removing the last line.
    current_ = row >= 0 && row < static_cast<int>(lines_.size()) ? lines_[static_cast<std::size_t>(row)] : nullptr;
    accept();
}
