// The commands that change what a run records and how the monitor behaves:
// "Instant logging", "Trigger & logging" and the advanced settings. The
// logging commands of remote clients and of the command line run the same
// dialog without a window.
#include "core/capture_buffer.h"
#include "dialogs/advanced_settings_dlg.h"
#include "dialogs/trigger_logging_dlg.h"
#include "dialogs/trigger_logging_fields.h"
#include "shell/id_descriptions.h"
#include "shell/lin_mode.h"
#include "shell/monitor_dlg.h"
#include "win/messagebox.h"

#include <QDialog>

namespace {

// The event mask can hold the single-error flag while the condition itself is switched off, so
// both must be set before the condition counts.
bool waitsForSingleErrors(const processing::TriggerEventCondition& condition, bool on)
{
    return on && condition.vyev_se;
}

}  // namespace

// Starts with settings the logging commands armed; a failed remote start
// leaves its reason.
void CMonitorDlg::StartArmedRun(const processing::CTriggerSettings& armed, bool remote)
{
    Acquisition& acquisition = *services_.acquisition;
    if (!acquisition.StartRun(&armed, remote) && remote)
        remoteError_ = acquisition.RemoteErrorText();
    // Runs after a failed start too, so the buttons follow whatever state the acquisition is in.
    UpdateRunControls();
}

// A remote caller has nobody to close a box, so its reason is stored in remoteError_, where
// StartLoggingFromCommandLine picks it up. A local caller sees it at once.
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
    // The dialog works on a new settings object that takes over only the output part, so start and
    // end conditions kept in triggerSettings_ play no part in this run.
    processing::CTriggerSettings fresh;
    fresh.SetOutputSettings(triggerSettings_);
    fresh.output.output_check = true;
    fresh.instantLogging = true;
    TriggerLoggingRun run;
    run.linMode = IsLinMode();
    run.loggingOnly = true;
    run.silent = remote;
    run.initialFolder = logFolder_;
    std::string error;
    const bool accepted = ShowTriggerLoggingDialog(this, fresh, run, &error) == QDialog::Accepted;
    if (remote && !accepted)
        remoteError_ = error;
    // Output choices are shared with the trigger dialog, but output_check was forced on above. The
    // old value is saved and put back around the copy, or a later trigger run would find logging
    // switched on without the user's choice.
    const bool logToFile = triggerSettings_.output.output_check;
    fresh.GetOutputSettings(triggerSettings_);
    triggerSettings_.output.output_check = logToFile;
    if (!accepted)
        return;

    // The mode flags are set again on a copy, so the run is a plain logging run whatever the
    // dialog left in them.
    processing::CTriggerSettings armed = fresh;
    armed.output.output_check = true;
    armed.triggerMode = false;
    armed.instantLogging = true;
    std::string reason;
    if (armed.Arm(&reason))
        return StartArmedRun(armed, remote);
    // Arm can fail without giving a text; kReasonAdjusted then stands in, so the caller does not
    // get an empty reason.
    ReportLoggingFailure(remote, reason.empty() ? dialogs::kReasonAdjusted : reason, "Instant logging");
}

// The window's start and end conditions with their output.
void CMonitorDlg::TriggerAndLogging(bool remote)
{
    CCaptureBuffer* capture = services_.acquisition->Capture();
    triggerSettings_.staticViewMode = capture && capture->IsStaticView();
    TriggerLoggingRun run;
    run.linMode = IsLinMode();
    run.silent = remote;
    run.initialFolder = logFolder_;
    std::string error;
    // Here the dialog is handed the kept settings themselves, so no copy back is needed, unlike in
    // InstantLogging.
    const bool accepted = ShowTriggerLoggingDialog(this, triggerSettings_, run, &error) == QDialog::Accepted;
    if (remote && !accepted)
        remoteError_ = error;
    if (!accepted)
        return;

    // Arming works on a copy, so the mode flags chosen below do not reach the kept settings.
    processing::CTriggerSettings armed = triggerSettings_;
    armed.triggerMode = true;
    armed.instantLogging = false;
    // With output wanted but none of the seven conditions ticked, there is nothing to wait for, so
    // the run becomes instant logging. If only time_check is ticked, the test fails and the run
    // stays a trigger run.
    if (armed.output.output_check && !armed.start_can_check && !armed.start_vyev && !armed.number_check &&
        !armed.time_check && !armed.end_can_check && !armed.end_vyev && !armed.buffer_check) {
        armed.triggerMode = false;
        armed.instantLogging = true;
    }
    std::string reason;
    if (armed.Arm(&reason)) {
        // A condition on single errors needs their events, so they are switched on before the
        // start. The option is tested first because the command is a toggle and would switch it
        // off if it were already on.
        if (!services_.net->session().Options().singleErrorEvents &&
            (waitsForSingleErrors(armed.startEvent, armed.start_vyev) ||
             waitsForSingleErrors(armed.endEvent, armed.end_vyev)))
            OnToggleSingleErrorDiagnostic();
        return StartArmedRun(armed, remote);
    }
    ReportLoggingFailure(remote, reason.empty() ? dialogs::kReasonAdjusted : reason, "Trigger & logging");
}

// --log and --trigger: the same commands, unattended, with their reason in a box.
void CMonitorDlg::StartLoggingFromCommandLine(bool withTrigger)
{
    // Removes the reason of an earlier command, so the box below cannot show an old one.
    remoteError_.clear();
    if (withTrigger)
        TriggerAndLogging(true);
    else
        InstantLogging(true);
    // Both commands return nothing, so success is judged by whether a run is now active.
    if (services_.acquisition->IsRunning())
        return;
    const char* text =
        withTrigger ? "Trigger start from command line failed:\n" : "Logging start from command line failed:\n";
    win::MessageBox(this, QString::fromLatin1(text) + QString::fromLatin1(remoteError_.c_str()),
                    QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONSTOP);
}

// "A&dvanced settings...": an accepted change applies at once, except what
// needs the next start.
void CMonitorDlg::OnAdvancedSettings()
{
    Acquisition& acquisition = *services_.acquisition;
    // Read once before the modal dialog; the notice and the time display test below both use this
    // value.
    const bool running = acquisition.IsRunning();
    // The present column widths are put into the settings so that the dialog opens with what the
    // list shows. Indexes 0 to 4 and 6 are written, and index 5 is left as it is.
    const profiles::ColumnWidths widths = PresentColumnWidths();
    const int visible[] = {widths.frameNo, widths.trg, widths.absoluteTime, widths.relTime, widths.description};
    for (int column = 0; column < 5; ++column)
        settings_.colvisible[column] = visible[column];
    settings_.colvisible[6] = widths.text;
    AdvancedSettingsRun run;
    run.linMode = IsLinMode();
    run.showPriority = !settings_.prioritySetByCommandLine;
    run.acquisitionRunning = running;
    run.plugins = services_.plugins->PluginsSettingsPage();
    // The dialog edits a copy, so cancelling discards its changes. The column widths stored just
    // above remain.
    CAdvancedSettings edited = settings_;
    if (!ShowAdvancedSettingsDialog(this, edited, run))
        return;
    settings_ = edited;
    if (running && settings_.backbufferChanged)
        win::MessageBox(this,
                        QStringLiteral("Some of your changes will not take effect until pressing the stop button!"),
                        QStringLiteral("Settings"), win::MB_OK | win::MB_ICONINFORMATION);
    if (settings_.backbufferChanged)
        acquisition.SetCaptureCapacity(settings_.backbuffer);
    if (settings_.priorityChanged)
        ApplyPriority(settings_.priority);
    if (settings_.tooltipsChanged) {
        ApplyToolTips(settings_.tooltips);
        services_.sendList->SetToolTips(settings_.tooltips);
    }
    if (settings_.gridlinesChanged)
        services_.sendList->SetGridLines(settings_.gridlines);
    columnWidths_.locked = settings_.lock_colwidth;
    if (settings_.id2descriptionChanged)
        TheIdDescriptionMap().Load(settings_.id2description);
    // The new descriptions must be loaded before this point, since refreshing the rows earlier
    // would show the old ones. A changed time display refreshes the rows here only when no run was
    // active.
    if (settings_.id2descriptionChanged || (!running && settings_.timeDisplayChanged)) {
        ApplyCellOptions();
        rowCache_.Refresh();
    }
    // The flags are part of settings_, which the next dialog starts from. Left set, they would
    // apply the same changes again after the next OK.
    settings_.backbufferChanged = settings_.priorityChanged = settings_.id2descriptionChanged = false;
    settings_.colvisibleChanged = settings_.colarrangeChanged = settings_.lock_colwidthChanged = false;
    settings_.tooltipsChanged = settings_.timeoutChanged = settings_.gridlinesChanged = false;
    settings_.timeDisplayChanged = false;
}
