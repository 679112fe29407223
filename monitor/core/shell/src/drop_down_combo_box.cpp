#include "shell/drop_down_combo_box.h"

void DropDownComboBox::showPopup()
{
    droppedDown_ = true;
    Q_EMIT droppedDown();
    QComboBox::showPopup();
}

void DropDownComboBox::hidePopup()
{
    droppedDown_ = false;
    QComboBox::hidePopup();
}
