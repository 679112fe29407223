/*
 * Asks whether the frame in the send bar shall be sent and whether to ask again. AskConfirmSend
 * runs the dialog modally and returns the answer, with the check box state in its reference
 * argument. With ORVEK_MESSAGEBOX set to "stderr" no dialog appears.
 */
#include "shell/confirm_send_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

CConfirmSendDlg::CConfirmSendDlg(const QString& caption, const QString& text, QWidget* parent)
    : QDialog(parent), dontAsk_(new QCheckBox(QStringLiteral("&Don't ask again"), this))
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(text, this));
    layout->addWidget(dontAsk_);
    auto* buttons = new QDialogButtonBox(this);
    // Yes is the default button, so Return confirms the send.
    buttons->addButton(QStringLiteral("&Yes"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&No"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool CConfirmSendDlg::dontAskAgain() const
{
    return dontAsk_->isChecked();
}

bool AskConfirmSend(QWidget* parent, bool& dontAskAgain)
{
    const QString caption = QStringLiteral("Confirm send");
    const QString text = QStringLiteral("\nSend frame in send bar?");
    // Runs without a user: the question goes to stderr and counts as answered with Yes, while
    // later questions stay enabled.
    if (qgetenv("ORVEK_MESSAGEBOX") == "stderr") {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text.trimmed()));
        dontAskAgain = false;
        return true;
    }
    CConfirmSendDlg dialog(caption, text, parent);
    const bool yes = dialog.exec() == QDialog::Accepted;
    // Read after No as well, so the caller has to decide what a ticked box means together with a
    // refusal.
    dontAskAgain = dialog.dontAskAgain();
    return yes;
}
