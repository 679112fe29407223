#pragma once

#include <QLineEdit>

// A time entry: digits, backspace and at most two colons may be typed;
// pasted text is taken as it is.
class CFilterEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

    // Whether a typed character is kept with the field's present text.
    static bool Accepts(QChar typed, const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
