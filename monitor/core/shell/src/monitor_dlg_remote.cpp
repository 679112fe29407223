// Remote commands on the GUI thread, and the two logging commands that the
// remote commands, the command line and the window share.
#include "core/capture_buffer.h"
#include "dialogs/trigger_logging_fields.h"
#include "remote/remote_commands.h"
#include "shell/control_ids.h"
#include "shell/lin_mode.h"
#include "shell/monitor_dlg.h"
#include "win/messagebox.h"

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

bool waitsForSingleErrors(const processing::TriggerEventCondition& condition, bool on)
{
    return on && condition.vyev_se;
}

}  // namespace

int CMonitorDlg::OnRemoteCommand(int code, const std::string& text)
{
    const QWidget* modal = QApplication::activeModalWidget();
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
        if (acquisition.IsRunning())
            acquisition.StopAcquisition();
        break;
    case remote::kStart:
        if (!acquisition.IsRunning()) {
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
        result = acquisition.IsRunning() ? remote::kOk : remote::kError;
        break;
    case remote::kSetLogFileName:
        triggerSettings_.output.filename = text;
        break;
    case remote::kProfileLoad:
        if (acquisition.IsRunning())
            return remote::kWrongState;
        pendingProfile_ = text;
        result = ProfileDialog(true) ? remote::kOk : remote::kError;
        break;
    case remote::kApplicationExit:
        OnExitCommand();
        break;
    default:
        break;
    }
    UpdateRunControls();
    return result;
}

// Starts with settings the logging commands armed; a failed remote start
// leaves its reason.
void CMonitorDlg::StartArmedRun(const processing::CTriggerSettings& armed, bool remote)
{
    Acquisition& acquisition = *services_.acquisition;
    if (!acquisition.StartRun(&armed, remote) && remote)
        remoteError_ = acquisition.RemoteErrorText();
    UpdateRunControls();
}

void CMonitorDlg::ReportLoggingFailure(bool remote, const std::string& reason, const char* caption)
{
    if (remote)
        remoteError_ = reason;
    else
        win::MessageBox(this, QString::fromLatin1(reason.c_str()), QString::fromLatin1(caption), win::MB_OK);
}

// Logging to a file without trigger conditions; the window's start and end
// conditions stay as they are.
void CMonitorDlg::InstantLogging(bool remote)
{
    processing::CTriggerSettings fresh;
    fresh.SetOutputSettings(triggerSettings_);
    fresh.output.output_check = true;
    fresh.instantLogging = true;
    processing::CTriggerSettings confirmed;
    const dialogs::UnattendedOutcome outcome =
        dialogs::ConfirmTriggerLoggingUnattended(fresh, true, IsLinMode(), confirmed);
    const bool logToFile = triggerSettings_.output.output_check;
    confirmed.GetOutputSettings(triggerSettings_);
    triggerSettings_.output.output_check = logToFile;

    std::string reason = outcome.error;
    if (outcome.accepted) {
        processing::CTriggerSettings armed = confirmed;
        armed.output.output_check = true;
        armed.triggerMode = false;
        armed.instantLogging = true;
        if (armed.Arm(&reason))
            return StartArmedRun(armed, remote);
        if (reason.empty())
            reason = dialogs::kReasonAdjusted;
    }
    ReportLoggingFailure(remote, reason, "Instant logging");
}

// The window's start and end conditions with their output.
void CMonitorDlg::TriggerAndLogging(bool remote)
{
    CCaptureBuffer* capture = services_.acquisition->Capture();
    triggerSettings_.staticViewMode = capture && capture->IsStaticView();
    processing::CTriggerSettings confirmed;
    const dialogs::UnattendedOutcome outcome =
        dialogs::ConfirmTriggerLoggingUnattended(triggerSettings_, false, IsLinMode(), confirmed);
    triggerSettings_ = confirmed;

    std::string reason = outcome.error;
    if (outcome.accepted) {
        processing::CTriggerSettings armed = confirmed;
        armed.triggerMode = true;
        armed.instantLogging = false;
        if (armed.output.output_check && !armed.start_can_check && !armed.start_vyev && !armed.number_check &&
            !armed.time_check && !armed.end_can_check && !armed.end_vyev && !armed.buffer_check) {
            armed.triggerMode = false;
            armed.instantLogging = true;
        }
        if (armed.Arm(&reason)) {
            if (!services_.net->session().Options().singleErrorEvents &&
                (waitsForSingleErrors(armed.startEvent, armed.start_vyev) ||
                 waitsForSingleErrors(armed.endEvent, armed.end_vyev)))
                OnToggleSingleErrorDiagnostic();
            return StartArmedRun(armed, remote);
        }
        if (reason.empty())
            reason = dialogs::kReasonAdjusted;
    }
    ReportLoggingFailure(remote, reason, "Trigger & logging");
}

// --log and --trigger: the same commands, unattended, with their reason in a box.
void CMonitorDlg::StartLoggingFromCommandLine(bool withTrigger)
{
    remoteError_.clear();
    if (withTrigger)
        TriggerAndLogging(true);
    else
        InstantLogging(true);
    if (services_.acquisition->IsRunning())
        return;
    const char* text =
        withTrigger ? "Trigger start from command line failed:\n" : "Logging start from command line failed:\n";
    win::MessageBox(this, QString::fromLatin1(text) + QString::fromLatin1(remoteError_.c_str()),
                    QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONSTOP);
}
