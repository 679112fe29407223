/*
 * Implements a push button that reports a code and works in one of two ways, fixed at
 * construction. A plain button reports on an ordinary click, while a toggle flips and reports as
 * soon as the left mouse button goes down. The toggle's state is kept in the class and shown by
 * the fill colour alone.
 */
#include "send_list/send_list_button.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace sendlist {

CSendListButton::CSendListButton(const QString& text, int code, bool toggle, QWidget* parent)
    : QPushButton(text, parent), code_(code), toggle_(toggle)
{
    setAutoDefault(false);
    setFocusPolicy(toggle ? Qt::NoFocus : Qt::TabFocus);
    if (!toggle)
        connect(this, &QPushButton::clicked, this, [this] { Q_EMIT pressedCode(code_, this); });
}

// Emits nothing, so code can set the state without setting off the button's action.
void CSendListButton::setPressedState(bool pressed)
{
    pressed_ = pressed;
    setDown(false);
    applyColours();
}

void CSendListButton::setColours(const QColor& face, const QColor& pressed)
{
    face_ = face;
    pressedColour_ = pressed;
    applyColours();
}

void CSendListButton::applyColours()
{
    const QColor fill = toggle_ && pressed_ ? pressedColour_ : face_;
    // An invalid colour means the platform's own look.
    if (!fill.isValid()) {
        setStyleSheet({});
        return;
    }
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; }").arg(fill.name()));
}

void CSendListButton::mousePressEvent(QMouseEvent* event)
{
    if (!toggle_ || event->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    if (!isEnabled())
        return;
    setPressedState(!pressed_);
    Q_EMIT pressedCode(code_, this);
}

void CSendListButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click is a second press.
    if (toggle_)
        mousePressEvent(event);
    else
        QPushButton::mouseDoubleClickEvent(event);
}

void CSendListButton::keyPressEvent(QKeyEvent* event)
{
    // Toggles react to the mouse alone, so keys are dropped here.
    if (toggle_)
        return;
    QPushButton::keyPressEvent(event);
}

}  // namespace sendlist
