#pragma once

// The real main dialog with the program's services, started from a profile
// that puts it on a virtual net at a bit-rate index (and holds any further
// sections given), and shown.

#include "shell/monitor_app.h"
#include "shell/monitor_dlg.h"
#include "shell/services/monitor_seams.h"

#include <cstdint>
#include <memory>
#include <string>

class QString;

// Answers the next file dialog the window opens with this path.
void SaveInNextFileDialog(const QString& path);

struct MonitorOnNet {
    // instances, when given, replaces the starter of new monitors.
    MonitorOnNet(std::int32_t net, int bitrateIndex, const std::string& furtherSections = {},
                 std::unique_ptr<InstanceStarter> instances = nullptr);

    CMonitorApp app;
    std::unique_ptr<CMonitorDlg> dialog;
};
