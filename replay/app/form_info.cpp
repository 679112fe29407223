/*
 * Builds a dialog that shows log file header text in a selectable, read-only browser above a
 * single Close button. The constructor sets the window flags and runs setupUi(), after which the
 * browser is still empty.
 */
#include "form_info.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

void Ui_FormInfo::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("FormInfo"));
    dialog->resize(779, 561);
    dialog->setSizeGripEnabled(true);
    dialog->setWindowTitle(QStringLiteral("Logfile Header Info"));
    verticalLayout = new QVBoxLayout(dialog);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    textBrowserInfo = new QTextBrowser(dialog);
    textBrowserInfo->setObjectName(QStringLiteral("textBrowserInfo"));
    // If Courier New is missing, the style hint asks for another fixed-width font; together with
    // no wrapping this keeps text columns aligned.
    QFont font(QStringLiteral("Courier New"), 9);
    font.setStyleHint(QFont::Monospace);
    textBrowserInfo->setFont(font);
    textBrowserInfo->setLineWrapMode(QTextEdit::NoWrap);
    textBrowserInfo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    textBrowserInfo->setOpenLinks(false);
    textBrowserInfo->setAcceptDrops(false);
    verticalLayout->addWidget(textBrowserInfo);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setCenterButtons(true);
    verticalLayout->addWidget(buttonBox);
    // Connected directly because the box itself reports Close as rejected; this way the button
    // ends the dialog with Accepted.
    QObject::connect(buttonBox->button(QDialogButtonBox::Close), &QPushButton::clicked, dialog, &QDialog::accept);
}

FormInfo::FormInfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint)
{
    form.setupUi(this);
}
