/*
 * Puts the viewer behind the interface used by the main window, mostly by passing calls on. The
 * viewer is a member, so it exists as long as the service.
 */
#pragma once

#include "logview/log_file_viewer.h"
#include "shell/services/monitor_seams.h"

// The log-file viewer as the main window reaches it.
class LogFileViewerService final : public LogFileViewer {
public:
    LogFileViewerService();
    bool IsShown() const override { return viewer_.IsShown(); }
    DroppedFileProblems CheckFiles(const std::vector<std::string>& files) const override;
    void OpenQueuedFiles(std::vector<std::string>& queuedFiles, std::int32_t sortColumn,
                         logview::LogViewerHost& window) override;
    void Close() override { viewer_.Close(nullptr); }
    // The pointer stays owned by the service and must not be used after it is gone.
    logview::CLogFileViewer* Viewer() override { return &viewer_; }

private:
    logview::CLogFileViewer viewer_;
};
