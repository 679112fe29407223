/*
 * Event filters that decide which key presses reach a combo field or the frame list.
 * ComboFieldKeys opens and closes the list by key and drops characters its accept function
 * refuses; FrameListKeys turns one character into a bookmark command. Both are children of the
 * widget they watch and are deleted with it.
 */
#include "shell/field_keys.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace field_keys {

namespace {

bool isControl(char32_t typed)
{
    return typed == '\b' || typed == '\r';
}

}  // namespace

bool NetFieldAccepts(char32_t typed)
{
    return isControl(typed) || (typed >= '0' && typed <= '9');
}

bool BitrateFieldAccepts(char32_t typed)
{
    // Allows both "83.3" and a hex value such as "001C"; the x of "0x001C" is refused.
    return isControl(typed) || typed == '.' || (typed >= '0' && typed <= '9') || (typed >= 'A' && typed <= 'F') ||
           (typed >= 'a' && typed <= 'f');
}

}  // namespace field_keys

ComboFieldKeys::ComboFieldKeys(QComboBox* box, bool (*accepts)(char32_t)) : QObject(box), box_(box), accepts_(accepts)
{
    box->installEventFilter(this);
    // In an editable box the line edit gets the keys, so it needs the filter too. The box must be
    // made editable before this object is created.
    if (box->lineEdit())
        box->lineEdit()->installEventFilter(this);
}

bool ComboFieldKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (box_->view()->isVisible())
            box_->hidePopup();
        else
            box_->showPopup();
        return true;
    }
    const QString text = key->text();
    // Only single printable characters are checked; cursor keys, Backspace and Ctrl shortcuts pass
    // on.
    const bool typed = text.size() == 1 && text[0].isPrint() && !(key->modifiers() & Qt::ControlModifier);
    if (typed && !accepts_(text[0].unicode()))
        return true;
    return QObject::eventFilter(watched, event);
}

FrameListKeys::FrameListKeys(QAbstractItemView* list, std::function<void()> toggleBookmark)
    : QObject(list), toggleBookmark_(std::move(toggleBookmark))
{
    list->installEventFilter(this);
}

bool FrameListKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    if (text.size() != 1 || !text[0].isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return QObject::eventFilter(watched, event);
    if (text[0] == '*')
        toggleBookmark_();
    // Other printable characters are swallowed as well, so the view's keyboard search does not
    // move the selection.
    return true;
}
