#pragma once

#include <QComboBox>

// A combo box that tells when its list drops down and whether it is down.
// A list that is still empty drops down once its first entry arrives; the
// list is as wide as its longest entry.
class DropDownComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit DropDownComboBox(QWidget* parent = nullptr);

    void showPopup() override;
    void hidePopup() override;
    bool IsDroppedDown() const { return droppedDown_ || popupPending_; }

Q_SIGNALS:
    void droppedDown();

private:
    void openList();

    bool droppedDown_ = false;
    bool popupPending_ = false;
};
