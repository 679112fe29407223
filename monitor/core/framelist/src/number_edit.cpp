#include "framelist/number_edit.h"

#include <QRegularExpression>

CNumberEdit::CNumberEdit(QWidget* parent) : QLineEdit(parent)
{
    // Setting the cleaned text raises another change that finds nothing to remove.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        QString digits = text;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        if (digits != text) {
            const int position = cursorPosition() - (text.size() - digits.size());
            setText(digits);
            setCursorPosition(std::max(0, position));
        }
    });
}
