/*
 * Builds a small modal box from the compiled-in file version and two parallel arrays of link ids
 * and addresses. Each link gets the object name "control" plus its id, the same name by which
 * link() later finds it.
 */
#include "about_dlg.h"

#include "widgets/static_link.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

#ifndef DICTORA_FILE_VERSION
#error "DICTORA_FILE_VERSION must name the program's file version"
#endif

namespace {

// Entry i here belongs to entry i of kLinks; the constructor walks both with a fixed count of two.
constexpr int kLinkIds[] = {1050, 1051};
const char* const kLinks[] = {"https://www.orvek.com", "https://www.orvek.com/support"};

}  // namespace

QString versionText(const QString& fileVersion)
{
    QString text = fileVersion;
    text.replace(QLatin1Char(','), QLatin1Char('.')).remove(QLatin1Char(' '));
    unsigned major = 0, minor = 0, build = 0, revision = 0;
    std::sscanf(text.toLatin1().constData(), "%1u.%1u.%1u.%1u", &major, &minor, &build, &revision);
    return QString::asprintf("Version %u.%02u", major, minor * 10 + build);
}

QString programVersionText()
{
    return versionText(QStringLiteral(DICTORA_FILE_VERSION));
}

CDictoraAboutDlg::CDictoraAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Information about Dictora"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Dictora - CANopen Object Viewer"), this));
    layout->addWidget(new QLabel(programVersionText(), this));
    for (int i = 0; i < 2; ++i) {
        auto* link = new CStaticLink(QString::fromLatin1(kLinks[i]), this);
        link->setObjectName(QStringLiteral("control%1").arg(kLinkIds[i]));
        layout->addWidget(link);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("control1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

CStaticLink* CDictoraAboutDlg::link(int id) const
{
    return findChild<CStaticLink*>(QStringLiteral("control%1").arg(id));
}
