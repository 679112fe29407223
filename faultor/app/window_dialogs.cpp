/*
 * Puts the engine's questions to the user as message boxes, file requesters and a text prompt,
 * with parent_ as their owner. Each call returns once the user has answered. A cancelled file
 * requester gives an empty string, whereas askText() returns nullopt, so that an empty text
 * confirmed with OK stays distinct from a cancel.
 */
#include "window_dialogs.h"

#include "win/messagebox.h"

#include <QFileDialog>
#include <QInputDialog>

namespace faultor {

int WindowDialogs::messageBox(const QString& text, const QString& caption, unsigned flags)
{
    // Boxes show "\r" as a line break, as the texts were written for.
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return win::MessageBox(parent_, shown, caption, flags);
}

QString WindowDialogs::openFileName(const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent_, title, QString(), filter);
}

QString WindowDialogs::saveFileName(const QString& title, const QString& defaultName, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent_, title, defaultName, filter);
}

std::optional<QString> WindowDialogs::askText(const QString& title, const QString& prompt, const QString& defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, title, prompt, QLineEdit::Normal, defaultText, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

}  // namespace faultor
