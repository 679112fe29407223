#pragma once

#include <QDialog>
#include <QRect>

class QPlainTextEdit;
class QPushButton;

// Where the text and the Close button go in a client area: the text keeps
// its left and top margin and the gap below it, the button sits 16 pixels
// under the text.
struct TextViewLayout {
    QRect edit;
    QRect button;
};
TextViewLayout LayOutTextView(const QSize& client, int left, int top, int gap);

// A resizable window that shows a read-only text, such as the headers of
// a log file.
class CTextViewDlg : public QDialog {
    Q_OBJECT

public:
    explicit CTextViewDlg(QWidget* parent = nullptr);

    // Set before the dialog runs.
    QString caption;
    QString text;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    QPlainTextEdit* edit_ = nullptr;
    QPushButton* close_ = nullptr;
};
