// The main window's side of the log-file viewer: opening log files, the
// viewer's layout, and the window as the viewer's host.
#include "core/capture_buffer.h"
#include "dialogs/text_view_dlg.h"
#include "framelist/frame_columns.h"
#include "log_viewer_window.h"
#include "shell/command_line.h"
#include "shell/control_ids.h"
#include "shell/lin_mode.h"
#include "shell/monitor_dlg.h"
#include "win/messagebox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>

#include <cstdio>
#include <filesystem>
#include <utility>

namespace {

// Maps each byte to one character. The text ends at the first zero byte, because no length is
// passed.
QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

// Controls of live work that the viewer disables, and those it hides.
constexpr int kDisabledControls[] = {
    ids::kLog,   ids::kSend, ids::kDeleteRange,  ids::kAddRange, ids::kStop,      ids::kStart,  ids::kTrigger,
    ids::kStats, ids::kNet,  ids::kBitrateLabel, ids::kBitrate,  ids::kSend29Bit, ids::kSendRtr};
// The net and bitrate controls also stand in the list above, so they end up both disabled and
// hidden.
constexpr int kHiddenControls[] = {ids::kNetLabel, ids::kNet,          ids::kBitrateLabel,   ids::kBitrate,
                                   ids::kKbitUnit, ids::kRecentRanges, ids::kCommanderPullUp};
constexpr int kIdFilterControls[] = {1475, 1476, ids::kClearRange, ids::kRange29Bit, ids::kIdRangeList,
                                     1269, 1270, ids::kIdFrom,     ids::kIdTo};
// The viewer disables and hides each of these. Plain numbers work like the named ones, as both are
// looked up through Control, and a number without a widget is skipped.
constexpr int kSendBarControls[] = {ids::kSendId,
                                    ids::kSend29Bit,
                                    ids::kSendRtr,
                                    ids::kSendEvent,
                                    ids::kSendLength,
                                    1018,
                                    1019,
                                    1020,
                                    1021,
                                    1022,
                                    1023,
                                    1024,
                                    1025,
                                    ids::kClearSendBar,
                                    ids::kSendDataLabel,
                                    ids::kSendLengthLabel,
                                    ids::kSendIdLabel,
                                    ids::kAddToSendList,
                                    ids::kSend,
                                    1083};

}  // namespace

void CMonitorDlg::OpenLogFiles()
{
    // The host object is created on the first opening and kept for later ones.
    if (!logViewerWindow_)
        logViewerWindow_ = std::make_unique<LogViewerWindow>(*this);
    // The column from the command line counts for one opening only. If it is 3, this call passes 3
    // and leaves -1 behind for the next.
    const std::int32_t sortColumn = std::exchange(commandLine_.sortColumn, -1);
    services_.logFiles->OpenQueuedFiles(commandLine_.queuedFiles, sortColumn, *logViewerWindow_);
}

void CMonitorDlg::OnLogFileHeaders()
{
    logview::CLogFileViewer* viewer = services_.logFiles->Viewer();
    // Either the viewer or its store can be absent; the command then does nothing.
    const processing::CLogViewStore* store = viewer ? viewer->Store() : nullptr;
    if (!store)
        return;
    CTextViewDlg dialog(this);
    dialog.caption = QStringLiteral("Logfile Headers");
    // The header text uses CR LF line ends, which are reduced to LF for the text view.
    dialog.text = latin1(store->GetHeaderText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    dialog.exec();
}

// The viewer's store wins only while the viewer is shown; otherwise the live capture is returned.
// Callers must be ready for null, since there may be no capture buffer.
CFrameStore* CMonitorDlg::ShownStore()
{
    if (logview::CLogFileViewer* viewer = services_.logFiles->Viewer(); viewer && viewer->IsShown())
        return viewer->Store();
    return services_.acquisition->Capture();
}

// Turns the window into a viewer by switching off what belongs to live work. It is a one-way step:
// nothing here enables or shows a control again. Controls are fetched by number, and missing ones
// are passed over.
void CMonitorDlg::ApplyLogViewerLayout()
{
    if (sendListForm_)
        sendListForm_->hide();
    if (statisticsView_)
        statisticsView_->hide();
    frameList_->SetSortArrow(-1, 0);
    for (int id : kDisabledControls)
        if (QWidget* control = Control(id))
            control->setEnabled(false);
    // The statistics view was hidden directly above, so its box is unticked to match.
    if (auto* stats = qobject_cast<QCheckBox*>(Control(ids::kStats)))
        stats->setChecked(false);
    for (int id : kHiddenControls)
        if (QWidget* control = Control(id))
            control->hide();
    for (int id : kIdFilterControls)
        if (QWidget* control = Control(id))
            control->setEnabled(false);
    // qobject_cast gives null for a missing control as well as for one of another type, so a
    // single test covers both.
    for (int id : {ids::kIdFrom, ids::kIdTo})
        if (auto* edit = qobject_cast<QLineEdit*>(Control(id)))
            edit->clear();
    for (int id : kSendBarControls)
        if (QWidget* control = Control(id)) {
            control->setEnabled(false);
            control->hide();
        }
    for (QLabel* pane : statusPanes_)
        pane->clear();
}

int LogViewerWindow::Ask(const std::string& text, const std::string& caption, unsigned flags)
{
    return win::MessageBox(&dialog_, latin1(text), latin1(caption), flags);
}

bool LogViewerWindow::OfferSendListSave()
{
    std::string path;
    return dialog_.services_.sendList->QuerySaveModified(path);
}

void LogViewerWindow::LoadSendList(const std::string& path)
{
    dialog_.LoadSendListFile(path);
}

bool LogViewerWindow::AskUnsavedBitrateChanges()
{
    return dialog_.services_.profiles->AskUnsavedBitrateChanges(true);
}

bool LogViewerWindow::CaptureHasFrames()
{
    return dialog_.services_.acquisition->HasFrames();
}

bool LogViewerWindow::SaveCapturedFrames()
{
    return dialog_.SaveFrames(false);
}

// Returns an empty list when the user cancels, and then leaves the folder alone. Otherwise the
// folder of the first chosen file is remembered: picking /logs/a.qrmlog stores /logs, which the
// logging dialogs also use as their initial folder.
std::vector<std::string> LogViewerWindow::ChooseLogFiles()
{
    const QString filter = IsLinMode() ? QStringLiteral("Logfiles (*.linlog);;Send List (*.linsl);;All files (*)")
                                       : QStringLiteral("Logfiles (*.qrmlog);;Text Log Files (*.txt);;Send List "
                                                        "(*.qrmsl);;All files (*)");
    const QStringList chosen =
        QFileDialog::getOpenFileNames(&dialog_, QStringLiteral("Open logfiles"), latin1(dialog_.logFolder_), filter);
    std::vector<std::string> files;
    for (const QString& file : chosen)
        files.push_back(file.toStdString());
    if (!files.empty())
        dialog_.logFolder_ = std::filesystem::path(files.front()).parent_path().string();
    return files;
}

void LogViewerWindow::ClearFrameList()
{
    dialog_.services_.acquisition->ClearFrames();
    // The count follows the clearing at once, so the list does not ask for rows that are gone.
    dialog_.listModel_->SetItemCount(0);
}

// Cuts the window off from live data before changing its look. The captured frames are cleared,
// the list refresh loses its capture so that it no longer feeds the list, and the sort state is
// reset to no column, in line with the arrow that ApplyLogViewerLayout removes.
void LogViewerWindow::EnterViewerMode()
{
    MonitorNet& net = *dialog_.services_.net;
    net.netText = "-1";
    net.idTables().Clear();
    dialog_.services_.statistics->SetOffline();
    dialog_.services_.acquisition->ClearFrames();
    dialog_.listRefresh_->SetCapture(nullptr);
    dialog_.sortColumn_ = -1;
    dialog_.sortDescending_ = false;
    dialog_.ApplyLogViewerLayout();
}

// Calls must come in pairs, because Qt stacks override cursors and each one needs its own restore.
// The Escape watch lives exactly as long as the cursor, from the call with true to the one with
// false.
void LogViewerWindow::SetWaitCursor(bool on)
{
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        escapeWatch_ = std::make_unique<EscapeWatch>(&dialog_, QStringLiteral("Do you want to stop loading?"),
                                                     QStringLiteral("Open logfiles"));
    } else {
        escapeWatch_.reset();
        QApplication::restoreOverrideCursor();
    }
}

bool LogViewerWindow::AskStopLoading()
{
    // Outside a load there is no watch, and the answer is no.
    return escapeWatch_ && escapeWatch_->StopWanted();
}

// Moves the list to another store. The sort context and the cache are set first, so that rows
// requested after the new count come from this store. RowsChanged follows because the count may
// equal the old one while the contents differ. A count of 1200 shows as "Frames: 1200" in the
// first status pane.
void LogViewerWindow::ShowFrames(CFrameStore& store, std::uint32_t count)
{
    store.SetSortContext(&dialog_.sortContext_);
    dialog_.rowCache_.SetStore(&store);
    dialog_.rowCache_.Invalidate();
    dialog_.listModel_->SetItemCount(static_cast<int>(count));
    dialog_.listModel_->RowsChanged();
    char frames[32];
    // The text needs at most 8 characters, 10 digits and the closing zero, which is 19 of the 32
    // bytes.
    std::snprintf(frames, sizeof frames, "Frames: %u", count);
    dialog_.statusPanes_.front()->setText(QString::fromLatin1(frames));
    dialog_.statusPanes_.back()->clear();
}

void LogViewerWindow::SetTitle(const std::string& title)
{
    dialog_.titleValid_ = false;
    dialog_.setWindowTitle(latin1(title));
    // The variable only has to exist, even with an empty value. The title then also goes to
    // standard error and is flushed, so a waiting reader gets it at once.
    if (qEnvironmentVariableIsSet("LUMORA_REPORT_TITLE")) {
        std::fprintf(stderr, "Lumora window title: %s\n", title.c_str());
        std::fflush(stderr);
    }
}

std::int32_t LogViewerWindow::ListColumnCount()
{
    return framelist::kStandardColumns;
}

void LogViewerWindow::SortByColumn(std::int32_t column)
{
    dialog_.SortByColumn(column);
}

void LogViewerWindow::AfterOpening()
{
    dialog_.UpdateRunControls();
    // The focus goes to the list so that the keyboard moves through the frames right after
    // opening.
    dialog_.frameList_->setFocus();
}

void LogViewerWindow::BookmarksChanged()
{
    // The cached rows are dropped before the repaint is requested, or the list could be drawn from
    // rows with the old bookmarks. The request goes to the viewport because a Qt scroll area
    // paints its contents there.
    dialog_.rowCache_.Invalidate();
    dialog_.frameList_->viewport()->update();
}
