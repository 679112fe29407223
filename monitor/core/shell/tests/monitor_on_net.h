#pragma once

// The real main dialog with the program's services, started from a profile
// that puts it on a virtual net at a bit-rate index (and holds any further
// sections given), and shown.

#include "shell/monitor_app.h"
#include "shell/monitor_dlg.h"

#include <cstdint>
#include <memory>
#include <string>

class QString;

// Answers the next file dialog the window opens with this path.
void SaveInNextFileDialog(const QString& path);

struct MonitorOnNet {
    MonitorOnNet(std::int32_t net, int bitrateIndex, const std::string& furtherSections = {});

    CMonitorApp app;
    std::unique_ptr<CMonitorDlg> dialog;
};
