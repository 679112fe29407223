#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;

// The "Confirm send" question with its check box "&Don't ask again"; OK
// means yes.
class CConfirmSendDlg : public QDialog {
    Q_OBJECT
public:
    CConfirmSendDlg(const QString& caption, const QString& text, QWidget* parent);
    bool dontAskAgain() const;

private:
    QCheckBox* dontAsk_;
};

// Asks whether to send the send bar's frame. With ORVEK_MESSAGEBOX=stderr
// the question is printed and answered yes, as message boxes are.
bool AskConfirmSend(QWidget* parent, bool& dontAskAgain);
