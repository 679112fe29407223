// Commands of the main window over the frames it shows: saving frames and
// selections, the clipboard, converting logs to text, bookmarks, find and
// go to. The menus and keys reach them through these functions.
#include "acquisition/frame_intake.h"
#include "escape_watch.h"
#include "core/capture_buffer.h"
#include "dialogs/find_dlg.h"
#include "framelist/frame_columns.h"
#include "logview/bookmark_dlg.h"
#include "logview/clipboard_text.h"
#include "logview/log_file_names.h"
#include "logview/log_file_viewer.h"
#include "logview/save_frames.h"
#include "shell/id_descriptions.h"
#include "shell/lin_mode.h"
#include "acquisition/statistics_engine.h"
#include "shell/monitor_dlg.h"
#include "shell/program_version.h"
#include "win/messagebox.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>

#include <filesystem>

namespace {

// The conversion goes through c_str(), so text ends at its first null byte. CopyFramesToClipboard
// passes data and size instead, for text that must arrive whole.
QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

// The mode is read at each call. The first pattern has to name the same extension as
// logExtension(), or a file saved under the default name would not show up in the next dialog's
// filter.
QString logFilter()
{
    return IsLinMode() ? QStringLiteral("Logfiles (*.linlog);;All files (*)")
                       : QStringLiteral("Logfiles (*.qrmlog);;All files (*)");
}

QString logExtension()
{
    return IsLinMode() ? QStringLiteral(".linlog") : QStringLiteral(".qrmlog");
}

// A chosen save path gets the default extension when it has none.
std::string withExtension(const QString& chosen, const QString& extension)
{
    // The extension is appended to the name without a separator: "trace" becomes "trace.qrmlog",
    // while "trace.txt" stays as typed. Whatever follows the last dot counts as an extension, so
    // "run.2" is left alone too.
    std::filesystem::path path(chosen.toStdString());
    if (!path.has_extension())
        path += extension.toStdString();
    return path.string();
}

// Converts the shell's version type into the one the log writers take; only the major and minor
// numbers are passed on.
processing::ProgramVersion programVersion()
{
    const ProgramVersion version = GetProgramVersion();
    return {version.major, version.minor};
}

// The texts the list shows, and the event condition of the criteria.
class WindowFindHost final : public logview::FindHost {
public:
    // The host keeps a reference to the options, not a copy, so the caller's options must outlive
    // it. FindNext keeps both as locals and declares the options first.
    WindowFindHost(const framelist::FrameColumnOptions& options, QWidget* window)
        : options_(options),
          escape_(window, QStringLiteral("Do you want to stop the search?"), QStringLiteral("Lumora Find"))
    { }

    // Formats the whole row with the list's own formatter and returns one cell of it, so that a
    // search compares the text the user sees. Each call formats anew, which makes it the costly
    // part of a text search.
    std::string ColumnText(std::int32_t column, const CapturedFrame& frame, const FrameTimeRecord& time) override
    {
        // Columns from kStandardColumns on have no cell in FrameCells; they yield empty text
        // instead of an index past the end.
        if (column < 0 || column >= framelist::kStandardColumns)
            return {};
        framelist::FrameCells cells;
        std::string eventText;
        framelist::FormatFrameColumns(time, frame, options_, cells, eventText);
        return cells[static_cast<std::size_t>(column)].Text();
    }
    bool EventMatches(const CapturedFrame& frame, const processing::TriggerEventCondition& event) override
    {
        // EventMatch works on a CMSG, so the frame is rebuilt as one. Fields not set here stay
        // zero through the braces.
        CMSG record{};
        record.id = frame.id;
        record.len = frame.len;
        record.msg_lost = frame.lost;
        // Eight bytes are copied whatever the length says, so frame.data must hold at least eight.
        // Payload beyond the eighth byte takes no part in the event condition.
        std::copy_n(frame.data, 8, record.data);
        return EventMatch(record, event);
    }
    bool StopWanted() override { return escape_.StopWanted(); }

private:
    const framelist::FrameColumnOptions& options_;
    EscapeWatch escape_;
};

}  // namespace

// Gives the bookmark store that belongs to the frames on screen, or null as long as there is no
// log viewer, since the viewer owns the store. Callers have to check for null and should ask again
// for each command, because the call may also reattach the store.
logview::CBookmarkStore* CMonitorDlg::Bookmarks()
{
    logview::CLogFileViewer* viewer = services_.logFiles->Viewer();
    if (!viewer)
        return nullptr;
    logview::CBookmarkStore& bookmarks = viewer->Bookmarks();
    // One store serves both views. With the log view hidden it must refer to the live capture, so
    // it is reattached if it still points elsewhere; while the log view is shown its attachment is
    // left alone. The comparison avoids attaching again on every call.
    if (!viewer->IsShown() && bookmarks.Store() != services_.acquisition->Capture())
        bookmarks.Attach(services_.acquisition->Capture());
    return &bookmarks;
}

// Gathers the settings shared by the three save commands. They follow the view shown at the time
// of the call, so it is called after the file dialog has closed.
logview::SaveLogSettings CMonitorDlg::SaveSettingsFor(const std::string& path)
{
    logview::SaveLogSettings settings;
    settings.path = path;
    settings.linMode = IsLinMode();
    settings.programVersion = programVersion();
    const bool logView = services_.logFiles->IsShown();
    CCaptureBuffer* capture = services_.acquisition->Capture();
    // The viewer is used unchecked here: a shown log view implies that it exists. Its store may
    // still be null, which the next line treats as not static.
    const processing::CLogViewStore* store = logView ? services_.logFiles->Viewer()->Store() : nullptr;
    settings.perIdListing = logView ? store && store->IsStatic() : capture && capture->IsStaticView();
    // The log view knows nothing of an interface: unknown type, the rest 0.
    if (!logView)
        settings.interfaceCopy = services_.acquisition->HeaderInterface();
    return settings;
}

// savedPath works both ways: a non-empty value is the path the dialog proposes, and on return it
// holds the path written, or is empty after a cancel or a failure. Without shown frames the
// function returns before touching it. SaveBookmarks relies on the result to place its own file.
bool CMonitorDlg::SaveFrames(bool bookmarksOnly, std::string* savedPath)
{
    CFrameStore* store = ShownStore();
    if (!store)
        return false;
    const QString title = bookmarksOnly ? QStringLiteral("Save bookmark frames") : QStringLiteral("Save frames");
    const QString chosen = QFileDialog::getSaveFileName(
        this, title, latin1(savedPath && !savedPath->empty() ? *savedPath : logFolder_), logFilter());
    // Cleared only after the dialog has used it as its proposal, and before the first exit that
    // follows, so that a cancelled save cannot hand back the old path.
    if (savedPath)
        savedPath->clear();
    if (chosen.isEmpty())
        return false;
    const std::string path = withExtension(chosen, logExtension());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    logview::SaveFramesRequest request;
    request.bookmarksOnly = bookmarksOnly;
    request.sorted = sortColumn_ >= 0;
    CCaptureBuffer* capture = services_.acquisition->Capture();
    const bool logView = services_.logFiles->IsShown();
    // The two payload flags exclude each other. The log view and the static view load them;
    // otherwise they are fetched, and only if the store's kind has the kStoreFdSeparate bit.
    request.loadFdPayloads = logView || (capture && capture->IsStaticView());
    request.fetchFdPayloads = !request.loadFdPayloads && (store->GetKind() & kStoreFdSeparate);
    const logview::SaveResult result = logview::SaveFrames(*store, request, SaveSettingsFor(path));
    // The folder is remembered even when the save failed, so the next dialog opens where the user
    // last tried.
    logFolder_ = std::filesystem::path(path).parent_path().string();
    // The wait cursor is taken back before the message box below, which would otherwise be shown
    // under it.
    QApplication::restoreOverrideCursor();
    if (!result.saved) {
        // An empty buffer is told without the warning icon. The case is recognised by its exact
        // message text, so rewording the message where it is produced brings the icon back.
        const unsigned icon = result.message == "No frames in buffer" ? win::MB_OK : win::MB_OK | win::MB_ICONWARNING;
        win::MessageBox(this, latin1(result.message), QStringLiteral("Lumora"), icon);
        return false;
    }
    if (savedPath)
        *savedPath = path;
    return true;
}

// "Save statistics...": the statistics of the running net, then the file
// as text beside it.
void CMonitorDlg::SaveStatistics()
{
    CStatisticsEngine* statistics = services_.acquisition->Statistics();
    if (!statistics)
        return;
    const QString chosen =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save statistics"), latin1(logFolder_), logFilter());
    if (chosen.isEmpty())
        return;
    const std::string path = withExtension(chosen, logExtension());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The snapshot is taken after the dialog has closed, so the file holds the figures from the
    // moment of confirming and not from when the command was chosen.
    processing::StatisticsSnapshot snapshot{};
    statistics->GetSnapshot(&snapshot);
    const logview::SaveResult result = logview::SaveStatistics(snapshot, SaveSettingsFor(path));
    logFolder_ = std::filesystem::path(path).parent_path().string();
    QApplication::restoreOverrideCursor();
    if (!result.saved)
        win::MessageBox(this, latin1(result.message), QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONWARNING);
}

// Saves from the window's own selection lists instead of from the store. The frame at a position
// in selectionFrames_ goes with the time at the same position in selectionTimes_, so both must be
// filled and emptied together.
void CMonitorDlg::SaveSelectedFrames()
{
    const QString chosen = QFileDialog::getSaveFileName(this, QString(), latin1(logFolder_), logFilter());
    if (chosen.isEmpty())
        return;
    const std::string path = withExtension(chosen, logExtension());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const logview::SaveResult result =
        logview::SaveSelectedFrames(selectionFrames_, selectionTimes_, SaveSettingsFor(path));
    logFolder_ = std::filesystem::path(path).parent_path().string();
    QApplication::restoreOverrideCursor();
    if (!result.saved)
        win::MessageBox(this, latin1(result.message), QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONWARNING);
}

void CMonitorDlg::CopyFramesToClipboard()
{
    processing::TextLogContext context;
    context.idMap = TheIdDescriptionMap().IsLoaded() ? &TheIdDescriptionMap() : nullptr;
    context.linMode = IsLinMode();
    context.time = processing::CurrentTimeDisplaySettings();
    CCaptureBuffer* capture = services_.acquisition->Capture();
    const bool logView = services_.logFiles->IsShown();
    // A static capture behind the log view does not count, because the selection then comes from
    // the log file.
    const bool staticView = !logView && capture && capture->IsStaticView();
    // Only a log file supplies a controller type; for live frames 255 is passed in its place.
    const std::uint8_t controllerType = logView ? services_.logFiles->Viewer()->ControllerType() : 255;
    const std::string text =
        logview::ClipboardText(selectionFrames_, selectionTimes_, context, staticView, controllerType);
    // The length is given explicitly, so a null byte inside the text does not cut the clipboard
    // content short.
    QApplication::clipboard()->setText(QString::fromLatin1(text.data(), static_cast<int>(text.size())));
}

void CMonitorDlg::ConvertLogFiles()
{
    const QStringList chosen = QFileDialog::getOpenFileNames(this, QStringLiteral("Select files for conversion"),
                                                             latin1(logFolder_), logFilter());
    if (chosen.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<std::string> files;
    for (const QString& file : chosen)
        files.push_back(file.toStdString());
    // front() is valid because an empty choice has returned above. With several files, the folder
    // of the first one is remembered.
    logFolder_ = std::filesystem::path(files.front()).parent_path().string();
    logview::ConvertChoice choice;
    choice.idMap = TheIdDescriptionMap().IsLoaded() ? &TheIdDescriptionMap() : nullptr;
    choice.plugin = services_.plugins->ActiveConversionPlugin();
    choice.linMode = IsLinMode();
    choice.programVersion = programVersion();
    const logview::ConvertReport report = logview::ConvertChosenLogFiles(files, choice);
    QApplication::restoreOverrideCursor();
    win::MessageBox(this, latin1(report.message), QStringLiteral("Lumora"),
                    win::MB_OK | (report.warning ? win::MB_ICONWARNING : win::MB_ICONINFORMATION));
}

void CMonitorDlg::ToggleBookmark(int row)
{
    if (logview::CBookmarkStore* bookmarks = Bookmarks()) {
        // Refresh first, then select: the dialog can only select the new bookmark once
        // OnBookmarksChanged has brought it into its list. If ToggleRow returns null there is
        // nothing to select.
        const logview::Bookmark* created = bookmarks->ToggleRow(row);
        OnBookmarksChanged();
        if (created && bookmarkDlg_)
            bookmarkDlg_->SelectBookmark(created);
    }
}

void CMonitorDlg::ShowBookmarks()
{
    logview::CBookmarkStore* bookmarks = Bookmarks();
    if (!bookmarks)
        return;
    // The dialog is built and connected once and then reused. Connecting outside this block would
    // add another set of connections at each opening, and every click would then run several
    // times.
    if (!bookmarkDlg_) {
        bookmarkDlg_ = new logview::CBookmarkDlg(this);
        connect(bookmarkDlg_, &logview::CBookmarkDlg::selectBookmarkRow, this, [this](int row) {
            // A negative row carries the real one as its bitwise complement, which lets row 0 be
            // marked as well: -1 gives 0 and -4 gives 3.
            const int shown = row < 0 ? ~row : row;
            // The flag keeps the list from announcing a selection that came from the bookmark
            // dialog itself. It has to be reset right after, or the user's own selections would go
            // unannounced.
            frameList_->m_bNoSelectNotify = true;
            frameList_->SelectOnly(shown);
            frameList_->m_bNoSelectNotify = false;
            frameList_->EnsureRowVisible(shown);
        });
        connect(bookmarkDlg_, &logview::CBookmarkDlg::clearBookmarks, this, &CMonitorDlg::ClearBookmarks);
        connect(bookmarkDlg_, &logview::CBookmarkDlg::bookmarksChanged, this, &CMonitorDlg::OnBookmarksChanged);
        connect(bookmarkDlg_, &logview::CBookmarkDlg::loadBookmarks, this, &CMonitorDlg::LoadBookmarks);
        connect(bookmarkDlg_, &logview::CBookmarkDlg::saveBookmarks, this, &CMonitorDlg::SaveBookmarks);
    }
    // Set at each opening and not only at creation, since Bookmarks() may have attached the store
    // to other frames since then.
    bookmarkDlg_->SetStore(bookmarks, IsLinMode());
    bookmarkDlg_->show();
    bookmarkDlg_->raise();
}

void CMonitorDlg::GoToBookmark(int row, bool forward)
{
    logview::CBookmarkStore* bookmarks = Bookmarks();
    // A missing store and a search without a hit both end as -1, which leaves selection and focus
    // as they are.
    const int found = bookmarks ? bookmarks->FindNext(row, forward) : -1;
    if (found >= 0) {
        frameList_->SelectOnly(found);
        frameList_->setFocus();
    }
}

// To be called after each change to the bookmarks. The cached rows must be dropped before the
// repaint, or the list would draw them with their former marks.
void CMonitorDlg::OnBookmarksChanged()
{
    if (bookmarkDlg_)
        bookmarkDlg_->Refresh();
    rowCache_.Invalidate();
    frameList_->viewport()->update();
}

void CMonitorDlg::ClearBookmarks()
{
    if (logview::CBookmarkStore* bookmarks = Bookmarks()) {
        bookmarks->ClearAll();
        OnBookmarksChanged();
    }
}

void CMonitorDlg::LoadBookmarks()
{
    logview::CBookmarkStore* bookmarks = Bookmarks();
    CFrameStore* store = ShownStore();
    // Nothing is loaded while the store's mode flag is set or when no frames are shown for
    // bookmarks to refer to.
    if (!bookmarks || bookmarks->GetModeFlag() || !store || store->GetCount() == 0)
        return;
    const logview::CLogFileViewer* viewer = services_.logFiles->Viewer();
    const std::string defaultPath = viewer ? logview::BookmarkPathOfLog(viewer->LastLogPath()) : std::string();
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), latin1(defaultPath),
                                                        QStringLiteral("Bookmarks (*.qrmbm);;All files (*)"));
    if (chosen.isEmpty())
        return;
    // Sorting counts only in the log view. The marks are then applied again after loading, so that
    // they fit the sorted order.
    const bool sorted = services_.logFiles->IsShown() && sortColumn_ >= 0;
    bookmarks->Load(chosen.toStdString(), sorted);
    if (sorted)
        services_.logFiles->Viewer()->Store()->ReapplyBookmarks();
    OnBookmarksChanged();
}

void CMonitorDlg::SaveBookmarks()
{
    logview::CBookmarkStore* bookmarks = Bookmarks();
    // Refused during a running acquisition, when the mode flag is set, and when there is nothing
    // to save.
    if (!bookmarks || bookmarks->GetModeFlag() || bookmarks->GetBookmarkCount() == 0 ||
        services_.acquisition->IsRunning())
        return;
    const bool logView = services_.logFiles->IsShown();
    std::string logPath = logView ? services_.logFiles->Viewer()->LastLogPath() : std::string();
    // Live frames have no log file yet, and the bookmark file takes its name from one. The frames
    // are therefore saved first; a cancel in either dialog or a failed save ends the command. On
    // success SaveFrames has filled logPath.
    if (!logView) {
        if (win::MessageBox(this, QStringLiteral("Before saving bookmarks save frames first..."),
                            QStringLiteral("Lumora"), win::MB_OKCANCEL | win::MB_ICONWARNING) != win::IDOK ||
            !SaveFrames(false, &logPath))
            return;
    }
    const std::string defaultPath = logview::BookmarkPathOfLog(logPath);
    // After a live save the path follows from the log just written, so no second file dialog
    // appears. Bookmarks of an opened log are asked for below.
    if (!logView) {
        bookmarks->Save(defaultPath);
        win::MessageBox(this, QStringLiteral("Bookmarks saved in \n") + latin1(defaultPath), QStringLiteral("Lumora"),
                        win::MB_OK | win::MB_ICONINFORMATION);
        return;
    }
    const QString chosen = QFileDialog::getSaveFileName(this, QString(), latin1(defaultPath),
                                                        QStringLiteral("Bookmarks (*.qrmbm);;All files (*)"));
    if (!chosen.isEmpty())
        bookmarks->Save(withExtension(chosen, QStringLiteral(".qrmbm")));
}

void CMonitorDlg::FindNext(bool bookmarkAll)
{
    // Without criteria, or with text rows a plug-in change dropped, F3
    // opens the dialog instead of searching.
    if (!findDlg_ || findDlg_->PluginReset()) {
        OnFind();
        return;
    }
    // UpdateCriteria stands first so that it runs every time; the other way round, a pending
    // restart would skip it and the search would use old criteria. A restart already pending is
    // kept, even when this call returns early.
    findRestart_ = findDlg_->UpdateCriteria() || findRestart_;
    findCriteria_ = findDlg_->Criteria();
    CFrameStore* store = ShownStore();
    if (!store || services_.acquisition->IsRunning() || !findCriteria_.Filled())
        return;
    const QModelIndexList selected = frameList_->selectionModel()->selectedRows();
    // The search starts from the topmost selected row: with rows 7, 3 and 9 selected, first is 3.
    // It stays -1 without a selection, and the search below then restarts.
    int first = -1;
    for (const QModelIndex& index : selected)
        first = first < 0 ? index.row() : std::min(first, index.row());
    framelist::FrameColumnOptions options;
    options.hexIds = !view_.decimalIds;
    options.linMode = IsLinMode();
    options.descriptions = TheIdDescriptionMap().IsLoaded() ? &TheIdDescriptionMap() : nullptr;
    WindowFindHost host(options, this);
    const logview::FindOutcome outcome =
        logview::FindNext(*store, findCriteria_, {first, findRestart_ || first < 0, bookmarkAll}, host, Bookmarks());
    // Handled before the check for a hit, so the new marks are drawn whether or not a row was
    // found.
    if (outcome.bookmarked)
        OnBookmarksChanged();
    if (outcome.row < 0) {
        win::MessageBox(this, QStringLiteral("No matching search results!"), QStringLiteral("Lumora Find"),
                        win::MB_OK | win::MB_ICONWARNING | win::MB_TASKMODAL);
        return;
    }
    // Cleared only after a hit. The row found becomes the selection and thereby the starting point
    // of the next F3.
    findRestart_ = false;
    frameList_->SelectOnly(outcome.row);
}

void CMonitorDlg::OnFind()
{
    if (!findDlg_) {
        findDlg_ = new CFindDlg(this);
        connect(findDlg_, &CFindDlg::command, this, &CMonitorDlg::OnFindCommand);
    }
    // An open dialog is only brought to the front; its column titles and context are renewed when
    // it is shown again after closing.
    if (findDlg_->isVisible()) {
        findDlg_->activateWindow();
        return;
    }
    QStringList titles;
    const QAbstractItemModel* columns = frameList_->model();
    for (int c = 0; c < columns->columnCount(); ++c)
        titles.append(columns->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    findDlg_->SetColumns(titles, framelist::kStandardColumns);
    const logview::CBookmarkStore* bookmarks = Bookmarks();
    // Passes the bookmark store's mode flag back to the dialog, the same flag that
    // kNoBookmarksWindowCommand sets in OnFindCommand.
    findDlg_->SetContext(services_.logFiles->IsShown(), IsLinMode(), bookmarks && bookmarks->GetModeFlag());
    findDlg_->show();
}

// noBookmarksWindow matters to kNoBookmarksWindowCommand alone; the other commands ignore it.
void CMonitorDlg::OnFindCommand(int command, bool noBookmarksWindow)
{
    switch (command) {
    case finddlg::kFindNextCommand:
        FindNext(false);
        break;
    case finddlg::kFindBookmarksCommand:
        FindNext(true);
        break;
    case finddlg::kClearBookmarksCommand:
        ClearBookmarks();
        break;
    case finddlg::kNoBookmarksWindowCommand:
        if (logview::CBookmarkStore* bookmarks = Bookmarks()) {
            bookmarks->SetModeAndClear(noBookmarksWindow);
            OnBookmarksChanged();
        }
        break;
    default:
        break;
    }
}

void CMonitorDlg::OnGoTo()
{
    if (!gotoDlg_)
        gotoDlg_ = new CGotoDlg(this);
    CCaptureBuffer* capture = services_.acquisition->Capture();
    // SetMode gets false in one case only: a static live capture with the log view hidden. A
    // static capture behind an open log view still gives true.
    gotoDlg_->SetMode(!(capture && capture->IsStaticView() && !services_.logFiles->IsShown()));
    if (gotoDlg_->exec() == QDialog::Accepted)
        GoTo(gotoDlg_->Mode(), gotoDlg_->Value());
}

void CMonitorDlg::GoTo(logview::GoToMode mode, std::uint64_t value)
{
    CFrameStore* store = ShownStore();
    if (!store)
        return;
    // The last argument tells whether the store is at rest, being true while no acquisition runs.
    // A negative row means no target, and the selection then stays.
    const int row = logview::GoToRow(*store, mode, value, !services_.acquisition->IsRunning());
    if (row >= 0)
        frameList_->SelectOnly(row);
}
