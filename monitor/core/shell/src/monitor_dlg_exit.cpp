// The end of the main dialog: the exit sequence and the window state it saves.
#include "shell/exit_limits.h"
#include "shell/main_window_state.h"
#include "shell/monitor_dlg.h"
#include "shell/window_placement.h"
#include "win/messagebox.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include <chrono>
#include <thread>

// QDialog's own reject would hide the dialog at once. This one takes the same way as the close
// box, so the exit can still be refused.
void CMonitorDlg::reject()
{
    OnExitCommand();
}

// Escape neither ends the window nor a running capture; Exit and the close
// box run the exit sequence.
void CMonitorDlg::keyPressEvent(QKeyEvent* event)
{
    // QDialog turns Escape into reject, which here would start the exit, so the key must not reach
    // the base class.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CMonitorDlg::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps Qt from closing the window itself. It ends through done() in
    // OnExitCommand, and stays open when the exit is refused.
    event->ignore();
    OnExitCommand();
}

void CMonitorDlg::OnExitCommand()
{
    // Not while a worker sorts the opened logs.
    if (!isVisible() || rowCache_.IsHeld() || !ExitApplication())
        return;
    // No drop may start work between the finished exit sequence and the end of the dialog.
    setAcceptDrops(false);
    done(QDialog::Accepted);
}

// Does the steps that can still be refused first and the final ones after them. False means the
// window stays open, true that everything here has been told to stop.
bool CMonitorDlg::ExitApplication()
{
    if (sendListActive_)
        return false;
    RemoteServer& remote = *services_.remote;
    if (remote.IsRunning())
        remote.StopAccept();
    std::string sendListPath;
    // The bitrate question is asked only if the send list question did not cancel the exit.
    if (!services_.sendList->QuerySaveModified(sendListPath) || !services_.profiles->AskUnsavedBitrateChanges(false)) {
        UpdateRunControls();
        return false;
    }
    Acquisition& acquisition = *services_.acquisition;
    acquisition.StopAcquisition();
    if (!StopConversionsAsked()) {
        // The acquisition has already been stopped at this point, so the controls must be
        // refreshed although the window stays.
        UpdateRunControls();
        return false;
    }
    services_.conversions->Stop(exit_limits::kConversionWorkers);
    acquisition.StopReception(exit_limits::kReceiveThread);
    acquisition.StopPreTriggerWriter(exit_limits::kPreTriggerWriter);
    SaveWindowPlacement();

    // From here on nothing returns false, so the exit can no longer be cancelled.
    exitStarted_ = true;
    services_.statistics->Stop(exit_limits::kStatisticsPoll);
    services_.netEnumeration->WaitForEnd(exit_limits::kNetEnumeration);
    services_.plugins->NotifyExit();
    if (services_.logFiles->IsShown())
        services_.logFiles->Close();
    remote.Stop(exit_limits::kRemoteServer);
    return true;
}

// False when the user keeps a running conversion going.
bool CMonitorDlg::StopConversionsAsked()
{
    ConversionQueues& conversions = *services_.conversions;
    // A single last conversion gets a short time to finish, which may spare the user the question.
    // The wait blocks this thread in steps of 10 ms.
    if (conversions.IsBusy() && conversions.HasExactlyOnePending()) {
        const auto deadline = std::chrono::steady_clock::now() + exit_limits::kLastConversionGrace;
        while (conversions.IsBusy() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // While a remote command runs no box is shown, as it would hold the exit until someone answers
    // it.
    if (!conversions.IsBusy() || services_.remote->IsCommandRunning())
        return true;
    return win::MessageBox(this, QStringLiteral("On-the-fly Conversion is still in progress and will be aborted!"),
                           QStringLiteral("Exit Hexmir..."), win::MB_OKCANCEL | win::MB_ICONWARNING) != win::IDCANCEL;
}

std::int32_t CMonitorDlg::ViewFlags() const
{
    std::int32_t flags = view_flags::kPlacementValid;
    if (view_.statisticsShown)
        flags |= view_flags::kStatisticsShown;
    if (view_.graphShown)
        flags |= view_flags::kGraphShown;
    if (view_.fastScroll)
        flags |= view_flags::kFastScroll;
    if (isMaximized())
        flags |= view_flags::kMaximized;
    // This bit is inverted: it is set when the bus statistics are off, so a value without it means
    // on.
    if (!view_.busStatisticsInLogFiles)
        flags |= view_flags::kBusStatisticsOff;
    if (view_.markFramesSent)
        flags |= view_flags::kMarkFramesSent;
    if (view_.decimalIds)
        flags |= view_flags::kDecimalIds;
    return flags;
}

// Called from ExitApplication while the dialog is still open, so that size and position are those
// the user left.
void CMonitorDlg::SaveWindowPlacement()
{
    StoredPlacement placement;
    placement.width = width();
    placement.height = height();
    // Qt's x() and y() include the window frame, while width() and height() leave it out. Code
    // that restores the placement has to set them the same way.
    placement.left = x();
    placement.top = y();
    placement.flags = ViewFlags();
    WriteStoredPlacement(*windowState_.profile, placement);

    RecentPaths paths;
    paths.profileName = profileName_;
    paths.profilePath = profileFolder_;
    paths.sendlistName = services_.sendList->FileName();
    paths.sendlistPath = services_.sendList->Folder();
    paths.logPath = logFolder_;
    WriteRecentPaths(*windowState_.profile, paths);
}
