#pragma once

#include <QPushButton>

namespace sendlist {

// A push or toggle button of the send list: a row's Send button or Cyclic
// toggle, or a toolbar button. Each press reports its code (a row index, or
// a negative toolbar code) with the button. A toggle flips when the mouse
// button goes down and ignores keys.
class CSendListButton : public QPushButton {
    Q_OBJECT

public:
    CSendListButton(const QString& text, int code, bool toggle, QWidget* parent = nullptr);

    int code() const { return code_; }
    void setCode(int code) { code_ = code; }
    bool isToggle() const { return toggle_; }
    bool pressedState() const { return pressed_; }
    // Sets a toggle's state without reporting it.
    void setPressedState(bool pressed);
    void setColours(const QColor& face, const QColor& pressed);

Q_SIGNALS:
    void pressedCode(int code, sendlist::CSendListButton* button);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyColours();

    int code_;
    bool toggle_;
    bool pressed_ = false;
    QColor face_;
    QColor pressedColour_;
};

}  // namespace sendlist
