/*
 * Builds the about box entirely in its constructor, stacking an optional logo, a text browser and
 * the button box. Clicked links come back through a slot that Qt connects by object name.
 */
#include "help/mform_about.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

MFormAbout::MFormAbout(const QString& programName, const QString& version, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("About ") + programName);

    auto* layout = new QVBoxLayout(this);
    // The maker's logo, when the program carries it among its images.
    const QPixmap logoImage(QStringLiteral(":/png/png/orvek_transparent.png"));
    if (!logoImage.isNull()) {
        auto* logo = new QLabel(this);
        logo->setObjectName(QStringLiteral("labelLogo"));
        logo->setPixmap(logoImage);
        logo->setAlignment(Qt::AlignCenter);
        layout->addWidget(logo);
    }

    textBrowser = new QTextBrowser(this);
    textBrowser->setObjectName(QStringLiteral("textBrowser"));
    // Keeps the browser from loading a clicked link into itself; anchorClicked is still emitted
    // and reaches the slot below.
    textBrowser->setOpenLinks(false);
    textBrowser->setFrameShape(QFrame::NoFrame);
    textBrowser->viewport()->setAutoFillBackground(false);
    // Escaping lets a name with & or < appear literally. Both texts go into one arg call, so a %2
    // inside the program name is not replaced.
    textBrowser->setHtml(QStringLiteral("<p align=\"center\"><b>%1</b><br>Version %2</p>"
                                        "<p align=\"center\">Copyright &copy; Orvek. All rights reserved.<br>"
                                        "<a href=\"https://www.orvek.com\">www.orvek.com</a></p>")
                             .arg(programName.toHtmlEscaped(), version.toHtmlEscaped()));
    layout->addWidget(textBrowser);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    resize(360, 280);
    // Finds the slot by the pattern on_<object name>_<signal>, so it must run after the browser
    // exists and is named; renaming either side silently cuts the link handling.
    QMetaObject::connectSlotsByName(this);
}

void MFormAbout::on_textBrowser_anchorClicked(const QUrl& link)
{
    QDesktopServices::openUrl(link);
}
