// Remote commands on the GUI thread.
#include "remote/remote_commands.h"
#include "shell/monitor_dlg.h"

#include <QApplication>

namespace {

// Clears the flag again on every way out.
class CommandRunning {
public:
    explicit CommandRunning(bool& flag) : flag_(flag) { flag_ = true; }
    ~CommandRunning() { flag_ = false; }
    CommandRunning(const CommandRunning&) = delete;
    CommandRunning& operator=(const CommandRunning&) = delete;

private:
    bool& flag_;
};

// The first match wins: a stopped acquisition is idle whatever the status fields say, and a pause
// outranks the trigger. In trigger mode fileLogging is not looked at, so a trigger state outside
// the three listed answers kOk, not kLogging or kRunning.
int statusResult(const AcquisitionStatus& status, bool running)
{
    if (!running)
        return remote::kIdle;
    if (status.paused)
        return remote::kPaused;
    if (status.triggerMode) {
        switch (status.triggerState) {
        case processing::kTriggerWaiting:
            return remote::kTriggerWaiting;
        case processing::kTriggerTriggered:
            return remote::kTriggered;
        case processing::kTriggerDelay:
            return remote::kTriggerEnding;
        default:
            return remote::kOk;
        }
    }
    return status.fileLogging ? remote::kLogging : remote::kRunning;
}

}  // namespace

int CMonitorDlg::OnRemoteCommand(int code, const std::string& text)
{
    const QWidget* modal = QApplication::activeModalWidget();
    // Even a status query is refused while another modal dialog is open. Nothing has been changed
    // at this point, and the run controls are not refreshed.
    if (services_.logFiles->IsShown() || !isEnabled() || (modal && modal != this))
        return remote::kWrongState;
    const CommandRunning running(remoteCommandRunning_);
    Acquisition& acquisition = *services_.acquisition;
    int result = remote::kOk;
    switch (code) {
    case remote::kStatus:
        result = statusResult(acquisition.Status(), acquisition.IsRunning());
        break;
    case remote::kStop:
        // Stopping with nothing running still answers kOk, and so does kStart during a run; the
        // two logging starts refuse instead.
        if (acquisition.IsRunning())
            acquisition.StopAcquisition();
        break;
    case remote::kStart:
        if (!acquisition.IsRunning()) {
            // Cleared ahead of the attempt, so the text of an earlier failed start does not linger
            // after a good one.
            remoteError_.clear();
            if (!acquisition.StartRun(nullptr, true)) {
                remoteError_ = acquisition.RemoteErrorText();
                result = remote::kError;
            }
        }
        break;
    case remote::kLoggingStart:
    case remote::kTriggerStart:
        if (acquisition.IsRunning())
            return remote::kWrongState;
        remoteError_.clear();
        if (code == remote::kLoggingStart)
            InstantLogging(true);
        else
            TriggerAndLogging(true);
        // The answer depends on whether a run exists afterwards, not on anything the two calls
        // report.
        result = acquisition.IsRunning() ? remote::kOk : remote::kError;
        break;
    case remote::kSetLogFileName:
        triggerSettings_.output.filename = text;
        break;
    case remote::kProfileLoad:
        if (acquisition.IsRunning())
            return remote::kWrongState;
        // The name goes into the member first, since the call itself carries only a flag.
        pendingProfile_ = text;
        result = ProfileDialog(true) ? remote::kOk : remote::kError;
        break;
    case remote::kApplicationExit:
        OnExitCommand();
        break;
    default:
        break;
    }
    // An unknown code also gets here and answers kOk.
    UpdateRunControls();
    return result;
}
