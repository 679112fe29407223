/*
 * Connects the main window to the log-file viewer. It supplies what the viewer does not look up
 * itself: the program version at construction, and the LIN mode and window title at each opening.
 * Dropped files are checked by the same collector module that knows the log file names.
 */
#include "log_file_viewer_service.h"

#include "logview/log_file_names.h"
#include "shell/lin_mode.h"
#include "shell/program_version.h"
#include "shell/window_title.h"

#include <utility>

namespace {

// The shell and the processing library each have their own version type, so the fields are copied
// across.
processing::ProgramVersion runningVersion()
{
    const ProgramVersion version = GetProgramVersion();
    return {version.major, version.minor};
}

}  // namespace

LogFileViewerService::LogFileViewerService() : viewer_(runningVersion())
{ }

DroppedFileProblems LogFileViewerService::CheckFiles(const std::vector<std::string>& files) const
{
    const logview::CollectedFiles collected = logview::CollectLogFiles(files, IsLinMode(), true);
    DroppedFileProblems problems;
    problems.unsupportedExtension = collected.otherFiles;
    problems.directory = collected.folder;
    return problems;
}

void LogFileViewerService::OpenQueuedFiles(std::vector<std::string>& queuedFiles, std::int32_t sortColumn,
                                           logview::LogViewerHost& window)
{
    logview::OpenRequest request;
    // The caller's list is emptied here, before the viewer opens anything, so the same files are
    // not opened twice.
    request.queued = std::exchange(queuedFiles, {});
    request.sortColumn = sortColumn;
    request.linMode = IsLinMode();
    // The prefix is set on each call because the window title may have changed since the last one.
    viewer_.SetTempNamePrefix(GetWindowTitle());
    viewer_.OpenLogFiles(std::move(request), window);
}
