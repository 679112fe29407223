// Grafon, the CAN signal plotter.

#include <QApplication>

#include "win/folders.h"
#include "window/command_line.h"
#include "window/grafon_main_window.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The user's application-data folder itself, where Lumora.ini lives too.
    const QString dataFolder = QString::fromStdString(win::appDataFolder().string());
    QCoreApplication::setOrganizationName(QStringLiteral("Orvek"));
    QCoreApplication::setApplicationName(QStringLiteral("Grafon"));
    const GrafonCommandLine line = parseGrafonCommandLine(app.arguments().mid(1));

    // Declared after app and so destroyed before it, as widgets must not outlive the QApplication.
    GrafonMainWindow window(dataFolder);
    window.restoreWindowSettings(line.launchedFromOther);
    // A project wins over a snapshot when both are given, and "-start" counts with a project
    // alone. The results are not checked: the window opens even if loading failed.
    if (!line.project.isEmpty())
        window.loadProject(line.project, line.start);
    else if (!line.snapshot.isEmpty())
        window.loadSnapshot(line.snapshot);
    window.show();
    return app.exec();
}
