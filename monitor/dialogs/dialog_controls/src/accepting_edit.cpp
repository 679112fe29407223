/*
 * Undoes refused text changes after the fact: textChanged leads to onChanged, which asks the rule
 * and restores lastAccepted_ if it says no. busy_ keeps the setText calls made here from
 * re-entering onChanged.
 */
#include "dialogs/accepting_edit.h"

AcceptingEdit::AcceptingEdit(Rule rule, QWidget* parent) : QLineEdit(parent), rule_(std::move(rule))
{
    connect(this, &QLineEdit::textChanged, this, &AcceptingEdit::onChanged);
}

void AcceptingEdit::Load(const QString& text)
{
    busy_ = true;
    setText(text);
    busy_ = false;
    lastAccepted_ = text;
}

void AcceptingEdit::onChanged(const QString& text)
{
    if (busy_)
        return;
    busy_ = true;
    QString value = text;
    if (upperCase_ && value != value.toUpper()) {
        // setText moves the caret to the end, so its place is saved for typing in mid-text.
        const int caret = cursorPosition();
        value = value.toUpper();
        setText(value);
        setCursorPosition(caret);
    }
    const bool accept = rule_(value);
    if (accept) {
        lastAccepted_ = value;
    } else {
        setText(lastAccepted_);
        setCursorPosition(int(lastAccepted_.size()));
    }
    // Cleared before the signal, so a slot that calls setText gets its text checked by the rule
    // too.
    busy_ = false;
    if (accept)
        Q_EMIT accepted(value);
}
