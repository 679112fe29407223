#pragma once

#include <QComboBox>

// A combo box that tells when its list drops down and whether it is down.
class DropDownComboBox : public QComboBox {
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    void showPopup() override;
    void hidePopup() override;
    bool IsDroppedDown() const { return droppedDown_; }

Q_SIGNALS:
    void droppedDown();

private:
    bool droppedDown_ = false;
};
