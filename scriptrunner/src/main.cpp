#include "macrune_main_window.h"

#include <QApplication>

// The one switch, "--nostyle" as the first argument, only kept Windows'
// own styles off; on Linux the platform style always stays, and no other
// argument is looked at (scripts named here are not opened).
int main(int argc, char* argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("Orvek"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("orvek.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Macrune"));
    QApplication application(argc, argv);
    MacruneMainWindow window;
    window.show();
    return application.exec();
}
