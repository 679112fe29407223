/*
 * A combo box that announces its opening, so that its entries can be supplied on demand. If
 * showPopup still finds no entries after the signal, it leaves a request that the first inserted
 * rows fulfil.
 */
#include "shell/drop_down_combo_box.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QScrollBar>

DropDownComboBox::DropDownComboBox(QWidget* parent) : QComboBox(parent)
{
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (!popupPending_)
            return;
        // Cleared before opening, so rows that follow do not open the list again.
        popupPending_ = false;
        openList();
    });
}

void DropDownComboBox::showPopup()
{
    Q_EMIT droppedDown();
    if (count() == 0) {
        popupPending_ = true;
        return;
    }
    openList();
}

// The list shows its entries whole, however narrow the field.
void DropDownComboBox::openList()
{
    droppedDown_ = true;
    QComboBox::showPopup();
    const QAbstractItemView& list = *view();
    QWidget* popup = list.window();
    // Popup width less viewport width is the frame: 200 for the text, 14 for the scroll bar and
    // 120 - 116 give 218.
    const int wanted = list.sizeHintForColumn(0) + list.verticalScrollBar()->sizeHint().width() + popup->width() -
                       list.viewport()->width();
    if (popup->width() < wanted)
        popup->resize(wanted, popup->height());
}

void DropDownComboBox::hidePopup()
{
    // Also drops a waiting request, so late rows do not open a list already dismissed.
    droppedDown_ = popupPending_ = false;
    QComboBox::hidePopup();
}
