// Files dropped on the main dialog.
#include "shell/control_ids.h"
#include "shell/lin_mode.h"
#include "shell/command_line.h"
#include "shell/main_window_state.h"
#include "shell/monitor_dlg.h"
#include "win/messagebox.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// Compares the end of the whole path without regard to case, so "A.QRMINI" matches ".qrmini".
bool hasEnding(const std::string& file, const char* ending)
{
    return QString::fromStdString(file).endsWith(QLatin1String(ending), Qt::CaseInsensitive);
}

// Gives the paths in their dropped order and leaves out links that are not local files. Null data
// gives an empty list.
std::vector<std::string> localFiles(const QMimeData* data)
{
    std::vector<std::string> files;
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files.push_back(url.toLocalFile().toStdString());
    return files;
}

}  // namespace

// Qt delivers the drop only if the drag was accepted here, so a drag without a local file is
// turned away at the start.
void CMonitorDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (!localFiles(event->mimeData()).empty())
        event->acceptProposedAction();
}

void CMonitorDlg::dropEvent(QDropEvent* event)
{
    const auto files = localFiles(event->mimeData());
    if (files.empty())
        return;
    event->acceptProposedAction();
    OnDropFiles(files);
}

// Sorts the files by ending. Outside LIN mode, a.qrmini, b.linini and c.log give a.qrmini as the
// pending profile, skip b.linini and queue c.log. Of several own profiles the last one counts.
void CMonitorDlg::OnDropFiles(const std::vector<std::string>& files)
{
    const char* ownProfile = IsLinMode() ? ".linini" : ".qrmini";
    const char* otherProfile = IsLinMode() ? ".qrmini" : ".linini";
    std::vector<std::string>& queued = commandLine_.queuedFiles;
    for (const auto& file : files) {
        if (hasEnding(file, ownProfile))
            pendingProfile_ = file;
        else if (!hasEnding(file, otherProfile))
            queued.push_back(file);
    }
    // Queued files take precedence over a profile, and a profile dropped alone is ignored while
    // the log viewer is shown.
    if (!queued.empty())
        DropQueuedFiles();
    else if (!pendingProfile_.empty() && !services_.logFiles->IsShown())
        DropProfile(pendingProfile_);
    // Cleared only after DropProfile has returned, so the path stays set while the profile dialog
    // runs and is not left over for the next drop.
    pendingProfile_.clear();
}

// While this window is busy or holds frames, the files go to a new monitor.
void CMonitorDlg::DropQueuedFiles()
{
    std::vector<std::string>& queued = commandLine_.queuedFiles;
    const bool busy = services_.acquisition->IsRunning() || sendListActive_ || services_.acquisition->HasFrames();
    if (!busy) {
        // Returns without clearing the queue, because the files still have to be there when the
        // posted command is handled.
        PostCommand(ids::kOpenLogFiles);
        return;
    }
    const QString caption = QStringLiteral("Lumora drop files");
    const DroppedFileProblems problems = services_.logFiles->CheckFiles(queued);
    // One bad file refuses the whole drop. Both problems can apply at once, so their texts are
    // joined into one message.
    if (problems.any()) {
        QString message;
        if (problems.unsupportedExtension)
            message += QStringLiteral("Unsupported file extension(s).\n");
        if (problems.directory)
            message += QStringLiteral("Directories not supported.\n");
        win::MessageBox(this, message, caption, win::MB_OK | win::MB_ICONWARNING);
    } else if (!services_.instances->StartNewInstance(this, 0, queued)) {
        win::MessageBox(this,
                        QStringLiteral("Drop failed.\n\nPlease start a new empty Lumora instance and retry, or\n"
                                       "use \"File -> Open loglifes\""),
                        caption, win::MB_OK | win::MB_ICONINFORMATION);
    }
    // Reached after a refusal, a failed start and a successful one alike, so the next drop does
    // not carry these files along.
    queued.clear();
}

void CMonitorDlg::DropProfile(const std::string& path)
{
    // Unlike DropQueuedFiles, frames held by a stopped capture do not count as busy here.
    if (services_.acquisition->IsRunning() || sendListActive_)
        services_.instances->StartNewInstance(this, 0, {path});
    else
        ProfileDialog(true);
}
