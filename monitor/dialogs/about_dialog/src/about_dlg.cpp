/*
 * Builds the About box and copies its text to the clipboard. The constructor renders the facts
 * once into the info label and does not keep them. From then on the label is the only store of the
 * text: InfoText and OnCopyInfo both read it back. Widgets and layouts end up owned by the dialog
 * through Qt's parent links.
 */
#include "dialogs/about_dlg.h"

#include "dialogs/control_name.h"
#include "widgets/static_link.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

enum ControlId {
    kOk = 1,
    kHidden = 2,
    kInfo = 1055,
    kLink1 = 1068,
    kLink2 = 1069,
    kNetNumber = 1197,
    kCopyInfo = 1278,
    kNetLabel = 1693,
};

constexpr const char* kMakerLines = "Orvek GmbH\nIndustriestrasse 12\nD-70565 Stuttgart";
constexpr const char* kMakerSite = "https://www.orvek.com";
constexpr const char* kMakerSupport = "https://www.orvek.com/support";

QLabel* programIcon(QWidget* parent)
{
    auto* icon = new QLabel(parent);
    QIcon pixmapSource = QApplication::windowIcon();
    // An application without a window icon gets the style's computer icon, so the label is not
    // left blank.
    if (pixmapSource.isNull())
        pixmapSource = parent->style()->standardIcon(QStyle::SP_ComputerIcon);
    icon->setPixmap(pixmapSource.pixmap(32, 32));
    return icon;
}

}  // namespace

CAboutDlg::CAboutDlg(const AboutFacts& facts, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Lumora"));
    auto* layout = new QVBoxLayout(this);

    auto* head = new QHBoxLayout;
    head->addWidget(programIcon(this));
    head->addWidget(new QLabel(QStringLiteral("Lumora - CAN Bus Monitor\nCopyright (C) Orvek GmbH"), this), 1);
    layout->addLayout(head);

    auto* net = new QHBoxLayout;
    auto* netLabel = Named(new QLabel(QStringLiteral("Program and hardware information for net:"), this), kNetLabel);
    auto* netNumber = Named(new QLabel(QString::asprintf("%d ", facts.netNumber), this), kNetNumber);
    // Without an open net the number would read 0, which looks like a real net, so the text is
    // emptied.
    if (!facts.netOpen)
        netNumber->clear();
    net->addWidget(netLabel);
    net->addWidget(netNumber);
    net->addStretch(1);
    layout->addLayout(net);
    netLabel->setVisible(!facts.noNetLayout);
    netNumber->setVisible(!facts.noNetLayout);

    info_ = Named(new QLabel(QString::fromLatin1(BuildAboutText(facts).c_str()), this), kInfo);
    // Plug-in and board names go into this text. Plain format shows any markup characters in them
    // literally.
    info_->setTextFormat(Qt::PlainText);
    info_->setFrameShape(QFrame::StyledPanel);
    info_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(info_, 1);

    auto* bottom = new QGridLayout;
    bottom->addWidget(new QLabel(QString::fromLatin1(kMakerLines), this), 0, 0, 2, 1);
    auto* site = Named(new CStaticLink(QString::fromLatin1(kMakerSite), this), kLink1);
    auto* support = Named(new CStaticLink(QString::fromLatin1(kMakerSupport), this), kLink2);
    bottom->addWidget(site, 0, 1);
    bottom->addWidget(support, 1, 1);
    auto* copy = Named(new QPushButton(QStringLiteral("Copy Info"), this), kCopyInfo);
    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), kOk);
    auto* hidden = Named(new QPushButton(this), kHidden);
    hidden->hide();
    ok->setDefault(true);
    bottom->addWidget(copy, 0, 2);
    bottom->addWidget(ok, 1, 2);
    bottom->setColumnStretch(0, 1);
    layout->addLayout(bottom);

    connect(copy, &QPushButton::clicked, this, &CAboutDlg::OnCopyInfo);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Copy Info comes first in tab order, but OK takes the focus and is the default, so Enter
    // closes the box.
    setTabOrder(copy, ok);
    ok->setFocus();
}

QString CAboutDlg::InfoText() const
{
    return info_->text();
}

void CAboutDlg::OnCopyInfo()
{
    // Takes the text from the label, so the clipboard matches what is shown. Latin-1 is used in
    // both directions, as in the constructor, so characters survive the trip through std::string.
    QApplication::clipboard()->setText(
        QString::fromLatin1(CopyInfoText(info_->text().toLatin1().toStdString()).c_str()));
}
