// Profiles of the main dialog: reading one into the window, writing the
// window into one, loading, resetting, storing and the profile dialog.
#include "core/capture_buffer.h"
#include "dialogs/profile_dialog.h"
#include "framelist/frame_columns.h"
#include "processing/bitrate_table.h"
#include "profiles/profile_file.h"
#include "shell/control_ids.h"
#include "shell/id_descriptions.h"
#include "shell/lin_mode.h"
#include "shell/monitor_dlg.h"
#include "shell/net_controls.h"
#include "shell/send_bar.h"
#include "win/messagebox.h"

#include <QCheckBox>
#include <QHeaderView>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

// Tests by opening for reading, which does not create a missing file.
bool readable(const std::string& path)
{
    return std::ifstream(path, std::ios::binary).is_open();
}

}  // namespace

// Reads the file into a MonitorProfile and spreads it over the window, the network session and the
// members that WriteProfile later gathers again. It neither activates the plug-in nor loads the
// send list; it only stores their names for LoadProfile to act on.
void CMonitorDlg::ReadProfile(const std::string& path)
{
    profiles::MonitorProfile profile = services_.profiles->ReadProfile(path);
    CCaptureBuffer* capture = services_.acquisition->Capture();
    if (capture && capture->IsStaticView() != profile.staticView)
        OnToggleStaticView();
    // Each mode is set the way its menu command sets it.
    net::NetSessionOptions& options = services_.net->session().Options();
    // The toggle handler flips the option, so it is preset to the opposite: a profile value of
    // true sets false here, and the toggle makes it true along with whatever else the command
    // does. customEvents follows the same pattern.
    options.singleErrorEvents = !profile.singleError;
    OnToggleSingleErrorDiagnostic();
    options.customEvents = !profile.customEvents;
    OnToggleCustomEvents();
    detailsHide_ = profile.detailsHide;
    sendListFile_ = profile.sendList;
    pluginName_ = profile.plugin;

    // Only so many are written back; the user hears of the rest now, not after they are gone.
    const std::string unstored = processing::UnstoredBitratesText(profile.bitrates.size());
    if (!unstored.empty() && !remoteCommandRunning_)
        win::MessageBox(this, text(unstored), QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONWARNING);
    services_.net->ApplyProfile(profile);
    if (netControls_)
        netControls_->RefreshIdFilterList();
    // Comes after ApplyProfile, since the ranges are read back from the identifier tables and the
    // filter it has just filled.
    for (const auto& run : net::EnabledIdRuns(services_.net->idTables(), view_.decimalIds))
        AddRecentIdRange(IdRange(std::uint32_t(run.first), std::uint32_t(run.last), false));
    for (const IdRange& range : services_.net->filter().Ranges())
        AddRecentIdRange(range);

    ReadSendBar(profile.send);

    triggerSettings_ = profile.trigger;
    // The whole settings struct is replaced below. The process priority and the flag saying it
    // came from the command line are carried across, so loading a profile does not change them.
    const std::int32_t priority = settings_.priority;
    const bool priorityByCommandLine = settings_.prioritySetByCommandLine;
    settings_ = profile.settings;
    settings_.priority = priority;
    settings_.prioritySetByCommandLine = priorityByCommandLine;
    // A path longer than a file can have is not cut to another file's name.
    if (settings_.id2descriptionRefused && !remoteCommandRunning_)
        win::MessageBox(this,
                        QStringLiteral("The path of the ID description file in the profile is too long; no ID "
                                       "description file is loaded."),
                        QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONWARNING);

    // Must follow the assignment of settings_, because it reads lock_colwidth from there.
    ApplyColumnWidths(profile.widths);

    // The interface's capabilities stay; the file holds the user's choices.
    dar_.modify = profile.dar.modify;
    dar_.disableRetransmission = profile.dar.disableRetransmission;
    dar_.frameBased = profile.dar.frameBased;
    dar_.noRetryOnArbitration = profile.dar.noRetryOnArbitration;
    dar_.noRetryOnError = profile.dar.noRetryOnError;
    options.darModify = dar_.modify != 0;
    if (IsLinMode()) {
        static_cast<QCheckBox*>(Control(ids::kCommanderPullUp))->setChecked(profile.terminator);
        options.commanderPullUp = profile.terminator;
    }
    UpdateMenus();
}

// "send": the identifier is kept as a number and shown in the present base.
void CMonitorDlg::ReadSendBar(const profiles::SendBarValues& send)
{
    sendbar::Fields fields;
    fields.length = send.len;
    fields.data = send.data;
    fields.rtr = send.rtr;
    fields.is29 = send.bit29;
    fields.event = send.event;
    // The identifier is still empty at this point. ShowSendBarId reads the fields back and adds
    // it.
    sendBar_->Fill(fields);
    sendBarId_.reset();
    // The profile holds the identifier in decimal whatever base is on display. "256" is stored as
    // 256 and shown as 100 in hexadecimal. An empty text leaves sendBarId_ unset, which differs
    // from an identifier of 0.
    if (!send.id.empty())
        sendBarId_ = std::uint32_t(std::strtoul(send.id.c_str(), nullptr, 10));
    ShowSendBarId();
}

// Rewrites just the identifier field from sendBarId_ in the present base. The other fields are
// read from the bar and put back, so what the user typed there survives. Without a stored
// identifier the field is emptied.
void CMonitorDlg::ShowSendBarId()
{
    sendbar::Fields fields = sendBar_->fields();
    fields.id.clear();
    if (sendBarId_) {
        const auto id = qulonglong(*sendBarId_);
        fields.id = (view_.decimalIds ? QString::number(id) : QString::number(id, 16).toUpper()).toStdString();
    }
    sendBar_->Fill(fields);
}

// The counterpart of ReadSendBar. The identifier is parsed in the base on display and written in
// decimal, so a field showing 100 in hexadecimal is stored as "256". An empty field stays empty
// and does not become "0".
profiles::SendBarValues CMonitorDlg::GatherSendBar() const
{
    const sendbar::Fields fields = sendBar_->fields();
    profiles::SendBarValues send;
    if (!fields.id.empty())
        send.id = std::to_string(sendbar::ParseIdentifier(fields.id, view_.decimalIds));
    send.len = fields.length;
    send.data = fields.data;
    send.rtr = fields.rtr;
    send.bit29 = fields.is29;
    send.event = fields.event;
    return send;
}

// The profile's widths become the remembered and the present ones.
void CMonitorDlg::ApplyColumnWidths(const profiles::ColumnWidths& widths)
{
    std::array<int, framelist::kStandardColumns> columns{};
    // The order must match the column numbers from 0 up to kColumnFirstData, as the loop copies by
    // index. A column added before the data columns needs its width here too, or the loop reads
    // past the array.
    const int fixed[] = {widths.frameNo,     widths.trg, widths.absoluteTime, widths.relTime,
                         widths.description, widths.id,  widths.atr,          widths.length};
    for (int column = 0; column < framelist::kColumnFirstData; ++column)
        columns[column] = fixed[column];
    // The profile has one width for the data bytes, and every data column gets it.
    for (int column = framelist::kColumnFirstData; column < framelist::kColumnText; ++column)
        columns[column] = widths.data;
    columns[framelist::kColumnText] = widths.text;
    columnWidths_.locked = settings_.lock_colwidth;
    for (int column = 0; column < framelist::kStandardColumns; ++column) {
        columnWidths_.current[column] = columns[column];
        // A width of 0 becomes the present width but does not replace the remembered one. With 80
        // remembered and 0 in the profile, current is 0 and remembered stays 80.
        if (columns[column] != 0)
            columnWidths_.remembered[column] = columns[column];
    }
    // Without a list the widths are just stored.
    if (!frameList_)
        return;
    QHeaderView* header = frameList_->horizontalHeader();
    for (int column = 0; column < framelist::kStandardColumns; ++column)
        header->resizeSection(column, columns[column]);
}

// The inverse of ApplyColumnWidths. The first data column stands for all of them, since the
// profile keeps a single data width.
profiles::ColumnWidths CMonitorDlg::PresentColumnWidths() const
{
    const auto& current = columnWidths_.current;
    profiles::ColumnWidths widths;
    widths.frameNo = current[framelist::kColumnFrameNumber];
    widths.trg = current[framelist::kColumnTrigger];
    widths.absoluteTime = current[framelist::kColumnAbsoluteTime];
    widths.relTime = current[framelist::kColumnRelTime];
    widths.description = current[framelist::kColumnDescription];
    widths.id = current[framelist::kColumnId];
    widths.atr = current[framelist::kColumnAttributes];
    widths.length = current[framelist::kColumnLength];
    widths.data = current[framelist::kColumnFirstData];
    widths.text = current[framelist::kColumnText];
    return widths;
}

// Gathers the profile from the window's present state and hands it to the profile service, whose
// result it returns. sendListFile_ and pluginName_ are written as they stand, so callers bring
// both up to date first.
bool CMonitorDlg::WriteProfile(const std::string& path)
{
    profiles::MonitorProfile profile;
    CCaptureBuffer* capture = services_.acquisition->Capture();
    profile.staticView = capture && capture->IsStaticView();
    // Counts as hidden only if the active plug-in has a signal view and it is not shown; having no
    // signal view at all is not recorded as the user's choice to hide it.
    profile.detailsHide = signalViewAvailable_ && !signalViewShown_;
    profile.sendList = sendListFile_;
    profile.plugin = pluginName_;
    const net::NetSessionOptions& options = services_.net->session().Options();
    profile.singleError = options.singleErrorEvents;
    profile.customEvents = options.customEvents;
    services_.net->GatherProfile(profile, !services_.acquisition->IsRunning());
    if (IsLinMode())
        profile.terminator = static_cast<QCheckBox*>(Control(ids::kCommanderPullUp))->isChecked();
    profile.send = GatherSendBar();
    profile.dar = dar_;
    profile.trigger = triggerSettings_;
    profile.widths = PresentColumnWidths();
    profile.settings = settings_;
    // Visibility is derived from the widths, so a column of width 0 counts as not visible. These
    // entries override what settings_ held, and the result is copied back so that the window and
    // the written profile agree.
    const int visible[] = {profile.widths.frameNo, profile.widths.trg, profile.widths.absoluteTime,
                           profile.widths.relTime, profile.widths.description};
    for (int column = 0; column < 5; ++column)
        profile.settings.colvisible[column] = visible[column];
    profile.settings.colvisible[6] = profile.widths.text;
    settings_.colvisible = profile.settings.colvisible;
    // One FD entry in the bit rate table is enough to set the flag, in the session as well as in
    // the profile.
    if (profiles::HasFdEntry(profile.bitrates))
        services_.net->bitrateFlags.fdEdited = profile.fdEdited = true;
    return services_.profiles->WriteProfile(path, profile);
}

// The plug-in a profile names, unless its name reaches outside the plug-in folder.
bool CMonitorDlg::ActivateProfilePlugin(const std::string& name)
{
    // The name comes from a file, so it is checked before the plug-in service sees it. During a
    // remote command nobody may be there to close a message box, so the reason goes to
    // remoteError_ instead.
    if (!profiles::IsPlainPluginName(name)) {
        const std::string reason = "plug-in name refused: " + name;
        if (remoteCommandRunning_)
            remoteError_ = reason;
        else
            win::MessageBox(
                this,
                QStringLiteral("The plug-in name \"%1\" of the profile is refused: it names a folder.").arg(text(name)),
                QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONWARNING);
        return false;
    }
    services_.plugins->ActivatePluginByName(name);
    // True means that the name was accepted and passed on; the outcome of the activation itself is
    // not part of the result.
    return true;
}

// What the list and the next start take from a loaded profile's settings.
void CMonitorDlg::ApplyProfileListSettings()
{
    // Reads settings_, so it belongs after ReadProfile; LoadProfile and ResetToDefaults both call
    // it in that order.
    services_.acquisition->SetCaptureCapacity(settings_.backbuffer);
    ApplyToolTips(settings_.tooltips);
    if (listModel_)
        listModel_->toolTips = settings_.tooltips;
    services_.sendList->SetToolTips(settings_.tooltips);
    services_.sendList->SetGridLines(settings_.gridlines);
    // The description file is loaded again only if its name differs from the one already in the
    // map.
    if (TheIdDescriptionMap().GetFileName() != settings_.id2description)
        TheIdDescriptionMap().Load(settings_.id2description);
    ApplyCellOptions();
    rowCache_.Refresh();
}

// The file is tested first, so an unreadable one leaves the running session as it was. After that
// acquisition stops and the old plug-in is unloaded before any value changes. If the unloading
// fails, the profile is not read, but acquisition stays stopped.
bool CMonitorDlg::LoadProfile(const std::string& path, const std::string& displayName, bool start)
{
    if (!readable(path)) {
        if (!remoteCommandRunning_)
            win::MessageBox(this, QStringLiteral("The profile file\n\n\"%1\"\n\ncannot be opened.").arg(text(path)),
                            QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONERROR);
        return false;
    }
    services_.acquisition->StopAcquisition();
    if (!services_.plugins->UnloadActivePlugin())
        return false;
    // Emptied before ReadProfile fills them, so identifiers of the previous profile do not mix
    // with the new ones.
    services_.net->idTables().Clear();
    ReadProfile(path);
    ApplyProfileListSettings();
    profileFolder_ = std::filesystem::path(path).parent_path().string();
    profileName_ = displayName;
    // The file name is the one ReadProfile has just taken from the profile.
    services_.sendList->LoadFile(sendListFile_);
    bool loaded = true;
    if (!pluginName_.empty()) {
        profilePath_ = path;
        // Set before the activation, so the plug-in service already knows the profile as its
        // settings file when the plug-in starts.
        services_.plugins->SetSettingsFile(path);
        loaded = ActivateProfilePlugin(pluginName_);
    }
    if (start)
        PostCommand(ids::kStart);
    UpdateRunControls();
    // False can also mean that the profile was applied but its plug-in name refused. ProfileDialog
    // then keeps the unsaved bit rate mark.
    return loaded;
}

// Follows the same order as LoadProfile, but activates no plug-in and leaves the profile's name
// and folder as they are. If the active plug-in cannot be unloaded, nothing beyond stopping the
// acquisition happens.
void CMonitorDlg::ResetToDefaults()
{
    services_.acquisition->StopAcquisition();
    if (!services_.plugins->UnloadActivePlugin())
        return;
    services_.net->idTables().Clear();
    ReadProfile("");
    ApplyProfileListSettings();
    services_.sendList->LoadFile("");
    UpdateRunControls();
}

bool CMonitorDlg::StoreCurrentSettings()
{
    std::string sendListPath;
    // Asked first because the user can still back out here, before any member or file has changed.
    // The path it returns is the send list the profile will name.
    if (!services_.sendList->QuerySaveModified(sendListPath))
        return false;
    const std::string path = services_.profiles->MonitorIniPath();
    TakePluginForProfile(path);
    sendListFile_ = sendListPath;
    if (!WriteProfile(path)) {
        win::MessageBox(this, QStringLiteral("The settings could not be stored in\n\n\"%1\".").arg(text(path)),
                        QStringLiteral("Lumora"), win::MB_OK | win::MB_ICONERROR);
        return false;
    }
    // Reached only after a successful write. The plug-in's settings go to the same path, and the
    // unsaved mark is cleared last, so a failed write leaves it set.
    services_.plugins->SaveSettings(path);
    services_.profiles->SetBitrateChangesUnsaved(false);
    return true;
}

// Loads or saves a profile. The path comes from pendingProfile_ if one is waiting, otherwise from
// the dialog. False covers a cancelled dialog, a declined question and a failed load or save
// alike.
bool CMonitorDlg::ProfileDialog(bool load)
{
    std::string path;
    bool start = false;
    if (!pendingProfile_.empty()) {
        path = pendingProfile_;
        // Cleared as soon as it is taken, so it serves a single call and the next one opens the
        // dialog again.
        pendingProfile_.clear();
    } else {
        const QString filter = IsLinMode() ? QStringLiteral("Lumora Profiles (*.linini);;Text (*.txt);;All (*.*)")
                                           : QStringLiteral("Lumora Profiles (*.qrmini);;Text (*.txt);;All (*.*)");
        CProfileDialog dialog(load, text(profileName_), text(profileFolder_), filter, this);
        if (dialog.exec() != QDialog::Accepted || dialog.ChosenPath().isEmpty())
            return false;
        path = dialog.ChosenPath().toStdString();
        start = dialog.StartChosen();
    }
    const bool unattended = remoteCommandRunning_;
    std::string sendListPath;
    // A remote command is not held up by questions. Otherwise a modified send list is offered for
    // saving in both directions, while unsaved bit rate changes matter only when loading, which
    // would replace them.
    if (!unattended) {
        if (!services_.sendList->QuerySaveModified(sendListPath))
            return false;
        if (load && !services_.profiles->AskUnsavedBitrateChanges(true))
            return false;
    }
    const std::string name = std::filesystem::path(path).filename().string();
    // A failed load or save keeps the changes to be offered again.
    if (load) {
        const bool loaded = LoadProfile(path, name, start);
        if (loaded)
            services_.profiles->SetBitrateChangesUnsaved(false);
        return loaded;
    }

    // The extension can change the path, so the name and folder kept for the next dialog are taken
    // from the final path below, and only once the file has been written.
    path = profiles::WithProfileExtension(path, IsLinMode());
    sendListFile_ = sendListPath;
    TakePluginForProfile(path);
    if (!WriteProfile(path))
        return false;
    profileName_ = std::filesystem::path(path).filename().string();
    profileFolder_ = std::filesystem::path(path).parent_path().string();
    services_.plugins->SaveSettings(path);
    services_.profiles->SetBitrateChangesUnsaved(false);
    return true;
}
