// In-place editing of the send list's cells: an edit or the attribute bar
// over the cell, keys that commit and move like a spreadsheet, and the
// value taken into the row and its slot.
#include "send_list/send_list_form.h"

#include "form_texts.h"
#include "send_list/send_attr_bar.h"
#include "send_list/send_list_button.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>

namespace sendlist {

namespace {

enum Move { kNextCell = 2, kPreviousCell = 3, kRowAbove = 4, kRowBelow = 5 };

}  // namespace

// Opens the editor that fits the column: the plug-in's dialog, the attribute bar or one of three
// shared line edits. Row 0 can be edited in the cycle column alone. The plug-in path returns
// before editing_ is set, so EndEdit has nothing to commit for it.
void CSendlistForm::BeginEdit(int row, int column)
{
    if (row < 0 || column < 0 || row >= RowCount() || column == kColumnSingle || column == kColumnCyclic)
        return;
    if (row == 0 && column != kColumnCycle)
        return;
    if (column >= kFirstPluginColumn) {
        EditPluginCell(row, column);
        return;
    }
    editRow_ = row;
    editColumn_ = column;
    editing_ = true;
    const SendListEntry& entry = rows_[static_cast<std::size_t>(row)];
    const QRect cell = list_->visualRect(list_->model()->index(row, column));
    if (column == kColumnAttributes) {
        // The bar is made on first use and then kept. It is a child of the viewport, so the cell's
        // rectangle can be used for its position as it is.
        if (!attrBar_) {
            attrBar_ = new CSendAttrBar(list_->viewport(), lin_);
            connect(attrBar_, &CSendAttrBar::done, this, &CSendlistForm::OnAttrBarDone);
        }
        attrBar_->move(cell.left(), cell.top() - 5);
        attrBar_->SetValues(AttributesOf(entry));
        attrBar_->show();
        attrBar_->raise();
        attrBar_->setFocus();
        // With no line edit active, CommitEdit skips the text check and EndEdit does not read a
        // stale edit.
        activeEdit_ = nullptr;
        return;
    }
    QLineEdit* edit = idEdit_;
    QString text = list_->item(row, column)->text();
    QRect place = cell.adjusted(0, -1, 0, 0);
    if (column == kColumnDescription) {
        edit = textEdit_;
        edit->setMaxLength(32767);
        text = toQt(entry.description);
        const int singleLeft = list_->visualRect(list_->model()->index(row, kColumnSingle)).left();
        // Leaves 18 pixels free on both sides and reaches up to the Single column. With the cell
        // at 100 and that column at 400, the edit runs from 118 to 382.
        place = QRect(QPoint(cell.left() + 18, cell.top() - 1), QPoint(singleLeft - 18, cell.bottom()));
    } else if (column == kColumnCycle || column == kColumnLength) {
        edit = numberEdit_;
        edit->setMaxLength(column == kColumnCycle ? 10 : 2);
    } else {
        edit->setMaxLength(column == kColumnId ? 10 : 2);
    }
    // Marks the change as made by code and not by typing.
    settingText_ = true;
    edit->setText(text);
    settingText_ = false;
    edit->selectAll();
    edit->setGeometry(place);
    edit->show();
    edit->raise();
    edit->setFocus();
    activeEdit_ = edit;
}

// Closes the open editor and, unless cancelled, takes its value into the row. May be called at any
// time; without an open edit it does nothing.
void CSendlistForm::EndEdit(bool cancel)
{
    if (!editing_)
        return;
    // Cleared first, because hiding an edit takes its focus, and the FocusOut handler would
    // otherwise commit a second time.
    editing_ = false;
    const int row = editRow_;
    if (!cancel && row >= 0 && row < RowCount()) {
        SendListEntry& entry = rows_[static_cast<std::size_t>(row)];
        if (editColumn_ == kColumnAttributes && attrBar_) {
            ApplyAttributes(entry, attrBar_->GetValues(), Context());
            WriteCells(row);
            UpdateButtonStates(row);
            SyncRowToEngine(row, attrBar_->closing());
            SetModified();
        } else if (activeEdit_) {
            // ApplyCell decides whether the text is taken. If not, the row, the engine and the
            // modified mark stay as they are.
            const ApplyOutcome outcome = ApplyCell(toBytes(activeEdit_->text()), row, editColumn_, entry, Context());
            if (outcome.applied) {
                WriteCells(row);
                // The description is not part of what is sent, so the engine is not bothered with
                // it.
                if (editColumn_ != kColumnDescription)
                    SyncRowToEngine(row, false);
                if (editColumn_ == kColumnCycle)
                    engine_->UpdateBatchPeriod();
                if (outcome.fdChanged)
                    UpdateButtonStates(row);
                if (outcome.dataToggleOff)
                    OnCyclicToggled(row, false);
                SetModified();
            }
        }
        UpdatePluginCells(row);
    }
    if (attrBar_ && attrBar_->isVisible())
        attrBar_->hide();
    for (QLineEdit* edit : {textEdit_, numberEdit_, idEdit_})
        if (edit->isVisible())
            edit->hide();
    activeEdit_ = nullptr;
}

// Checks the text and then moves on. If the check fails it returns false and the edit stays open
// with the user's text. The value itself is stored by EndEdit, either when the edit loses the
// focus or at the start of RunMove.
bool CSendlistForm::CommitEdit(int move)
{
    if (!editing_)
        return false;
    if (activeEdit_) {
        std::string text = toBytes(activeEdit_->text());
        if (!ValidateCell(text, editRow_, editColumn_, rows_[static_cast<std::size_t>(editRow_)], Context()))
            return false;
    }
    list_->setFocus();
    ScheduleMove(move);
    return true;
}

// The move waits for the event loop, so the key event that caused it is finished before its edit
// is hidden. Meanwhile navigating_ makes eventFilter swallow keys that reach the other watched
// widgets.
void CSendlistForm::ScheduleMove(int move)
{
    navigating_ = true;
    QTimer::singleShot(0, this, [this, move] { RunMove(move); });
}

void CSendlistForm::RunMove(int move)
{
    // Covers editors that losing the focus has not closed, such as the attribute bar.
    EndEdit(false);
    if (editRow_ < 0 || editColumn_ < 0 || editRow_ >= RowCount()) {
        navigating_ = false;
        return;
    }
    if (move == kNextCell || move == kPreviousCell) {
        editColumn_ = move == kNextCell ? NextColumn(editColumn_) : PreviousColumn(editColumn_);
    } else if (move == kRowAbove) {
        // Moving up from row 1 reaches row 0 only in the cycle column; in other columns it stays
        // on row 1, since row 0 has nothing to edit there.
        if (editRow_ > 1)
            --editRow_;
        else if (editRow_ == 1 && editColumn_ == kColumnCycle)
            editRow_ = 0;
        SelectOnly(editRow_);
    } else if (move == kRowBelow) {
        if (editRow_ + 1 < RowCount())
            ++editRow_;
        SelectOnly(editRow_);
    }
    BeginEdit(editRow_, editColumn_);
    navigating_ = false;
}

void CSendlistForm::OnEditKey(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        CommitEdit((modifiers & Qt::ShiftModifier) ? kPreviousCell : kNextCell);
        break;
    case Qt::Key_Backtab:
        CommitEdit(kPreviousCell);
        break;
    case Qt::Key_Up:
        CommitEdit(kRowAbove);
        break;
    case Qt::Key_Down:
        CommitEdit(kRowBelow);
        break;
    // Escape drops the typed text but still moves on to the next cell.
    case Qt::Key_Escape:
        EndEdit(true);
        list_->setFocus();
        ScheduleMove(kNextCell);
        break;
    default:
        break;
    }
}

void CSendlistForm::OnAttrBarDone(int code)
{
    // Read before EndEdit, which may change the row's type.
    const bool header =
        editRow_ >= 0 && editRow_ < RowCount() && IsLinHeader(rows_[static_cast<std::size_t>(editRow_)]);
    // Choosing a header in LIN mode commits and ends the editing here, without moving to another
    // cell.
    if (code == 13 && lin_ && attrBar_->headerChosen()) {
        EndEdit(false);
        list_->setFocus();
        return;
    }
    if (code == 27) {
        EndEdit(true);
        list_->setFocus();
        if (!(lin_ && header))
            ScheduleMove(kNextCell);
        return;
    }
    CommitEdit(code == 14 ? kPreviousCell : kNextCell);
}

// A click commits the open edit and starts one in the clicked cell. No edit opens for the first 20
// pixels of the description or for a cell whose left edge is scrolled out of view.
void CSendlistForm::OnCellClicked(int row, int column)
{
    EndEdit(false);
    list_->scrollToItem(list_->item(row, 0));
    const QRect cell = list_->visualRect(list_->model()->index(row, column));
    const QPoint at = list_->viewport()->mapFromGlobal(QCursor::pos());
    if (column == kColumnDescription && at.x() - cell.left() < 20)
        return;
    if (cell.left() < 0)
        return;
    editRow_ = row;
    editColumn_ = column;
    BeginEdit(row, column);
}

// Handles events of three kinds of watched widget: keys and focus of the line edits, keys of the
// list, and tool tips of the cells and the header. Returning true stops the event, so Tab or the
// arrows do not also act on the edit.
bool CSendlistForm::eventFilter(QObject* watched, QEvent* event)
{
    const bool isEdit = watched == textEdit_ || watched == numberEdit_ || watched == idEdit_;
    if (isEdit) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Escape:
                OnEditKey(key->key(), key->modifiers());
                return true;
            default:
                break;
            }
        } else if (event->type() == QEvent::FocusOut && watched == activeEdit_ && editing_) {
            EndEdit(false);
        }
        return QWidget::eventFilter(watched, event);
    }
    // A move is pending, so keys typed now would land between two cells.
    if (navigating_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
        return true;
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            DeleteSelected();
            return true;
        }
        if (key->key() == Qt::Key_Insert) {
            OnCommand(kCommandInsertNew);
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        std::string tip;
        if (watched == list_->viewport()) {
            const QModelIndex index = list_->indexAt(help->pos());
            if (index.isValid())
                tip = CellTip(index.row(), index.column());
        } else if (watched == list_->horizontalHeader()->viewport()) {
            tip = HeaderTip(list_->horizontalHeader()->logicalIndexAt(help->pos()));
        } else {
            return QWidget::eventFilter(watched, event);
        }
        // An empty tip also hides the one still shown for the previous cell.
        if (tip.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), toQt(tip), list_);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace sendlist
