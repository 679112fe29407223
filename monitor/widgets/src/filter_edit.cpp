/*
 * Line edit that drops typed characters other than digits and colons before they are inserted; a
 * colon passes while the text holds at most one already.
 */
#include "widgets/filter_edit.h"

#include <QKeyEvent>

bool CFilterEdit::Accepts(QChar typed, const QString& text)
{
    if (typed == ':')
        return text.count(':') <= 1;
    return typed >= '0' && typed <= '9';
}

void CFilterEdit::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    const bool character = typed.size() == 1 && typed[0].isPrint() && !(event->modifiers() & Qt::ControlModifier);
    if (character && !Accepts(typed[0], text())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
