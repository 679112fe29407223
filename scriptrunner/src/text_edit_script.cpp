/*
 * Hands incoming text on as a signal and ignores content without text.
 */
#include "text_edit_script.h"

#include <QMimeData>

void TextEditScript::insertFromMimeData(const QMimeData* source)
{
    if (source->hasText())
        emit signalPasteText(source->text());
}
