#pragma once

#include "shell/command_line.h"
#include "shell/linked_vylan.h"
#include "shell/main_window_state.h"
#include "shell/services/monitor_services.h"

#include <functional>

// The application: parses the command line, runs a batch conversion
// without any window when asked, or else runs the main dialog modally
// until it ends.
class CMonitorApp {
public:
    using ServicesFactory = std::function<MonitorServices()>;

    CMonitorApp(LinkedVylan linked, ServicesFactory makeServices);
    ~CMonitorApp();
    CMonitorApp(const CMonitorApp&) = delete;
    CMonitorApp& operator=(const CMonitorApp&) = delete;

    // The whole life of the process; returns its exit code.
    int Run(int argc, char** argv);

    // A plug-in asked for a console: standard output and error already
    // reach the terminal the monitor was started from, so opening it only
    // marks it open and greets.
    void OpenDebugConsole();
    void CloseDebugConsole();

    // Reads what the main window starts from: the registry key of the
    // present mode with the stored window values, and the fixed font.
    void PrepareMainWindowState();

    CMonitorCommandLineInfo& commandLine() { return TheCommandLine(); }
    const MainWindowState& mainWindowState() const { return windowState_; }

private:
    bool InitApplication();
    // Returns the exit code of a batch run, or 0 after the dialog ended.
    int InitInstance(int argc, char** argv);
    int ExitInstance(int code);
    int RunMainDialog();

    LinkedVylan linked_;
    ServicesFactory makeServices_;
    MainWindowState windowState_;
    bool debugConsoleOpen_ = false;
};

// The application object of the running process (null outside Run).
CMonitorApp* TheMonitorApp();
