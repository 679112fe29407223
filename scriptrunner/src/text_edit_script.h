#pragma once

#include <QTextEdit>

// The console view: pasted and dropped text is handed on as a signal (to be
// fed in as typed) and never inserted directly.
class TextEditScript : public QTextEdit {
    Q_OBJECT

public:
    using QTextEdit::QTextEdit;

signals:
    void signalPasteText(const QString& text);

protected:
    void insertFromMimeData(const QMimeData* source) override;
};
