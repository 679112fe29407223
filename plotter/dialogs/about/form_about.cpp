/*
 * Builds the About box of a program from a small set of texts and handles clicks on its web links.
 * The constructor registers the image resource, lets setupUi create the widgets, then replaces the
 * placeholder title and fills the labels. Links in the address field are not followed inside the
 * field but handed to the desktop.
 */
#include "about/form_about.h"

#include <cmath>

#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QVBoxLayout>

// Q_INIT_RESOURCE can't be used inside a namespace, so this stays a plain static function. The
// call keeps the image available when the code is linked from a static library, where the linker
// could otherwise drop the resource.
static void initAboutResources()
{
    Q_INIT_RESOURCE(about);
}

namespace {

const char* const kMakerNotice = "&copy; Orvek. All rights reserved.";
// Special characters are written as HTML entities, which keeps the text pure ASCII for fromLatin1.
const char* const kMakerAddress =
    "<p style=\"margin:0\">Orvek<br>Industriestra&szlig;e 12<br>70565 Stuttgart<br>Germany<br>"
    "<a href=\"https://www.orvek.example/\">www.orvek.example</a><br>"
    "<a href=\"https://support.orvek.example/\">support.orvek.example</a></p>";

}  // namespace

void Ui_FormAbout::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("FormAbout"));
    dialog->resize(296, 221);
    dialog->setWindowTitle(QStringLiteral("About name"));
    auto* verticalLayout = new QVBoxLayout(dialog);
    int left = 0;
    int top = 0;
    int right = 0;
    // Only the bottom margin changes, to 4; the style's other three are read and written back.
    verticalLayout->getContentsMargins(&left, &top, &right, nullptr);
    verticalLayout->setContentsMargins(left, top, right, 4);
    auto* gridLayout = new QGridLayout;
    textLabelAboutOrvek = new QLabel(dialog);
    textLabelAboutOrvek->setObjectName(QStringLiteral("textLabelAboutOrvek"));
    textLabelAboutOrvek->setTextFormat(Qt::RichText);
    pushButtonAbout = new QPushButton(QStringLiteral("Ok"), dialog);
    pushButtonAbout->setObjectName(QStringLiteral("pushButtonAbout"));
    // The text spans both rows, while the button sits in the upper one and the spacer below keeps
    // it at the top.
    gridLayout->addWidget(textLabelAboutOrvek, 0, 0, 2, 1);
    gridLayout->addWidget(pushButtonAbout, 0, 1);
    gridLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 1);
    verticalLayout->addLayout(gridLayout);
    labelInfo = new QLabel(dialog);
    labelInfo->setObjectName(QStringLiteral("labelInfo"));
    labelInfo->setWordWrap(true);
    verticalLayout->addWidget(labelInfo);
    auto* line = new QFrame(dialog);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout->addWidget(line);
    auto* hboxLayout = new QHBoxLayout;
    pixmapLabelAbout = new QLabel(dialog);
    pixmapLabelAbout->setObjectName(QStringLiteral("pixmapLabelAbout"));
    pixmapLabelAbout->setFixedSize(135, 90);
    pixmapLabelAbout->setScaledContents(true);
    pixmapLabelAbout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pixmapLabelAbout->setPixmap(QPixmap(QStringLiteral(":/MainWndPic/png/orvek_transparent_135x90.png")));
    textBrowser = new QTextBrowser(dialog);
    textBrowser->setObjectName(QStringLiteral("textBrowser"));
    textBrowser->setFrameShape(QFrame::NoFrame);
    textBrowser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textBrowser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textBrowser->setLineWrapMode(QTextEdit::NoWrap);
    // Otherwise the browser widget would try to load a clicked link itself. With this off, a click
    // only arrives as anchorClicked.
    textBrowser->setOpenLinks(false);
    textBrowser->setHtml(QString::fromLatin1(kMakerAddress));
    // As wide as the address and its links, so that none is cut off.
    const int textWidth = static_cast<int>(std::ceil(textBrowser->document()->idealWidth()));
    // The frame counts on both sides, plus 4 spare pixels. Wrapping and scroll bars are off, so a
    // narrower field would hide text. The HTML must be set before the width is measured.
    textBrowser->setFixedWidth(textWidth + 2 * textBrowser->frameWidth() + 4);
    hboxLayout->addWidget(pixmapLabelAbout, 0, Qt::AlignLeft | Qt::AlignTop);
    hboxLayout->addWidget(textBrowser);
    verticalLayout->addLayout(hboxLayout);
    // OK ends the dialog as rejected, just like closing the window, so the result of exec() tells
    // nothing.
    QObject::connect(pushButtonAbout, &QPushButton::clicked, dialog, &QDialog::reject);
}

MFormAbout::MFormAbout(QWidget* parent, const AboutTexts& texts)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                          Qt::WindowCloseButtonHint)
{
    // Must come before setupUi, which loads the logo from the resource.
    initAboutResources();
    setModal(true);
    form.setupUi(this);
    setWindowTitle(tr("About %1").arg(texts.programName));
    // Name and version are escaped because the label shows rich text; the notice is not, as it
    // contains an entity. The single arg call with three texts doesn't expand a "%2" inside the
    // name.
    form.textLabelAboutOrvek->setText(
        QStringLiteral("<b>%1</b><br>Version %2<br>%3<br>")
            .arg(texts.programName.toHtmlEscaped(), texts.version.toHtmlEscaped(), QString::fromLatin1(kMakerNotice)));
    form.labelInfo->setText(texts.credit);
    // Hidden, the empty line takes no room in the layout.
    form.labelInfo->setVisible(!texts.credit.isEmpty());
    QPalette palette = form.pixmapLabelAbout->palette();
    const QColor window = palette.color(QPalette::Current, QPalette::Window);
    // Base is the colour a text field paints behind its text; set to the window colour, the
    // address seems to lie directly on the dialog.
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(window));
    form.textBrowser->setPalette(palette);
    form.textBrowser->setAutoFillBackground(true);
    // setupUi does not call connectSlotsByName, so this is the slot's one connection. Adding that
    // call would open each link twice.
    connect(form.textBrowser, &QTextBrowser::anchorClicked, this, &MFormAbout::on_textBrowser_anchorClicked);
}

void MFormAbout::on_textBrowser_anchorClicked(const QUrl& link)
{
    QDesktopServices::openUrl(link);
}

AboutTexts grafonAboutTexts()
{
    // The credit has a line break and no tags, so the label takes it as plain text. With tags it
    // would become rich text and the break a mere space.
    return {QStringLiteral("Grafon"), QStringLiteral("2.8.1.0"),
            QObject::tr("Grafon is based in part on the work of the Qwt project:") + QStringLiteral("\n") +
                QStringLiteral("https://qwt-project.org") + QStringLiteral(", Versions: Qt4, Qwt6")};
}
