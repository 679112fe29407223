/*
 * Brings up the main dialog on a chosen net by writing a temporary profile and parsing a command
 * line that names it. This happens while the app member is being initialised, so the application
 * already finds the profile. The dialog then gets its services, is initialised and is shown.
 */
#include "monitor_on_net.h"

#include "linked_entry_points.h"
#include "shell/services/monitor_services.h"
#include "testsupport/test_folders.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <fstream>
#include <string>

namespace {

// The command line names the profile before the application reads it.
LinkedVylan withProfile(std::int32_t net, int bitrateIndex, const std::string& furtherSections)
{
    const std::string profile = (orvek::test::makeScratchFolder("profile") / "net.qrmini").string();
    std::ofstream(profile) << "[device]\r\nnet=" << net << "\r\nbaud=" << bitrateIndex << "\r\n" << furtherSections;
    TheCommandLine() = CMonitorCommandLineInfo();
    const char* args[] = {"Lumora", profile.c_str()};
    TheCommandLine().ParseCommandLine(2, args);
    return LinkedEntryPoints();
}

}  // namespace

MonitorOnNet::MonitorOnNet(std::int32_t net, int bitrateIndex, const std::string& furtherSections,
                           std::unique_ptr<InstanceStarter> instances)
    : app{withProfile(net, bitrateIndex, furtherSections), nullptr}
{
    app.PrepareMainWindowState();
    MonitorServices services = MakeStandInServices(LinkedEntryPoints());
    // Must be replaced before the services are moved into the dialog.
    if (instances)
        services.instances = std::move(instances);
    dialog = std::make_unique<CMonitorDlg>(app.commandLine(), app.mainWindowState(), std::move(services));
    dialog->OnInitDialog();
    dialog->show();
}

void SaveInNextFileDialog(const QString& path)
{
    QTimer::singleShot(0, [path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The dialog may not be open yet, so the call queues itself again until a file dialog is
        // the active modal window.
        if (!dialog)
            return SaveInNextFileDialog(path);
        dialog->selectFile(path);
        // QFileDialog makes accept() protected, while it is public in QDialog, hence the cast.
        static_cast<QDialog*>(dialog)->accept();
    });
}
