/*
 * Starts the program: it creates the Qt application and the main window, applies the command line
 * to the window and runs the event loop until the program ends.
 */
#include <QApplication>

#include "replay/vylan_entries.h"
#include "rewynd_main_window.h"
#include "window_rules.h"

int main(int argc, char** argv)
{
    // Binds the CAN FD entry points of the VYLAN library by name, once.
    replay::optionalVylanEntries();
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvek"));
    QApplication::setApplicationName(QStringLiteral("Rewynd"));

    RewyndMainWindow window;
    // Read back from QApplication, which has already removed the options that Qt handles itself.
    const replay::CommandLine line = replay::parseCommandLine(QApplication::arguments());
    if (!line.projectPath.isEmpty())
        window.loadProjectFile(line.projectPath);
    if (line.run)
        window.requestRunOnShow();
    window.show();
    return application.exec();
}
