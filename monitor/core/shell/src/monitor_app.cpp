/*
 * Takes the program from its command line to its end. Run creates the Qt application, and
 * InitInstance parses the options, fixes LIN mode and then picks one way to go: a quick exit, a
 * database conversion, a log conversion or the main dialog. The services are built by a factory,
 * and only on the paths that need them. ExitInstance closes the debug console whichever way was
 * taken.
 */
#include "shell/monitor_app.h"

#include "shell/batch_conversion.h"
#include "shell/lin_mode.h"
#include "shell/monitor_dlg.h"
#include "shell/program_version.h"
#include "shell/termination_requests.h"
#include "shell/vylan_binding.h"
#include "shell/window_title.h"
#include "win/messagebox.h"
#include "win/priority.h"
#include "win/thread_message.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>

namespace {

// Set only while Run is active; TheMonitorApp returns null before and after.
CMonitorApp* runningApp = nullptr;

// A profile named without any folder is taken from the current folder.
void anchorProfilePath(std::string& path)
{
    // "my.ini" becomes "./my.ini", while "cfg/my.ini" stays as it is. An empty name stays empty,
    // which later selects the default profile.
    if (!path.empty() && !std::filesystem::path(path).has_parent_path())
        path = "./" + path;
}

QFont makeFixedFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(16);
    return font;
}

}  // namespace

CMonitorApp* TheMonitorApp()
{
    return runningApp;
}

CMonitorApp::CMonitorApp(LinkedVylan linked, ServicesFactory makeServices)
    : linked_(linked), makeServices_(std::move(makeServices))
{ }

CMonitorApp::~CMonitorApp() = default;

int CMonitorApp::Run(int argc, char** argv)
{
    runningApp = this;
    InitApplication();
    // Qt sees only the program name: several of its own options ("-plugin",
    // "-geometry", "-reverse") would otherwise eat the monitor's options.
    int qtArgc = 1;
    // QApplication keeps references to both the count and this array, so they are declared before
    // it and outlive it.
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    const int code = ExitInstance(InitInstance(argc, argv));
    runningApp = nullptr;
    return code;
}

// The multimedia timer resolution has no counterpart here: Linux timers
// are precise without it.
bool CMonitorApp::InitApplication()
{
    return true;
}

int CMonitorApp::InitInstance(int argc, char** argv)
{
    GetProgramVersion();
    CMonitorCommandLineInfo& commandLine = TheCommandLine();
    commandLine.ParseCommandLine(argc, argv);
    if (commandLine.timePeriodRun)
        return 0;
    // Set before any of the modes below starts, because the dialog reads IsLinMode while it is
    // being set up.
    SetLinMode(SelectsLinMode(commandLine.lin, commandLine.programName()));

    // Both names are needed. With one missing, the option is passed over and the next checks
    // decide.
    const auto& dbFiles = commandLine.dbconvertFiles;
    if (commandLine.dbconvert && !dbFiles[0].empty() && !dbFiles[1].empty())
        return RunDbcConversion(dbFiles[0], dbFiles[1]);
    // The temporary services object lives until the conversion call has returned.
    if (commandLine.convertHasFiles)
        return ConvertLogFilesToText(commandLine, *makeServices_().plugins);
    return RunMainDialog();
}

int CMonitorApp::RunMainDialog()
{
    CMonitorCommandLineInfo& commandLine = TheCommandLine();
    MonitorServices services = makeServices_();
    // Fetched before the services are moved into the dialog, since the local object is not to be
    // read after that.
    RemoteServer& remote = *services.remote;
    CMonitorDlg dialog(commandLine, windowState_, std::move(services));
    anchorProfilePath(commandLine.fileName);
    if (!win::SetThreadPriority(win::GetCurrentThreadId(), win::THREAD_PRIORITY_NORMAL))
        win::MessageBox(nullptr, QStringLiteral("SetThreadPriority failed!\n\r"), QStringLiteral("Lumora"), win::MB_OK);
    // Has to come before DoModal, which reads the recent paths and the stored placement from this
    // state.
    PrepareMainWindowState();
    dialog.SetTitle(GetWindowTitle());
    // A port without --remote only configures the server; the dialog starts it.
    if (commandLine.port != 0) {
        remote.SetPort(commandLine.port);
        if (!commandLine.interfaceAddress.empty())
            remote.SetInterface(commandLine.interfaceAddress);
    }
    // Declared after the dialog so that it is destroyed before the dialog it points to.
    TerminationRequests termination(&dialog);
    dialog.DoModal();
    return 0;
}

void CMonitorApp::PrepareMainWindowState()
{
    windowState_.profile = MonitorAppProfile(TheCommandLine().lin);
    windowState_.storedPlacement = ReadStoredPlacement(*windowState_.profile);
    windowState_.fixedFont = makeFixedFont();
}

int CMonitorApp::ExitInstance(int code)
{
    CloseDebugConsole();
    return code;
}

void CMonitorApp::OpenDebugConsole()
{
    // A second call while open does nothing, so the banner appears once per opening.
    if (debugConsoleOpen_)
        return;
    debugConsoleOpen_ = true;
    std::fputs("Lumora debug console\r\n", stdout);
    std::fflush(stdout);
}

void CMonitorApp::CloseDebugConsole()
{
    if (!debugConsoleOpen_)
        return;
    debugConsoleOpen_ = false;
    std::fflush(stdout);
    std::fflush(stderr);
}
