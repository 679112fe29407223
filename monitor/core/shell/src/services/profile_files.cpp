/*
 * Profile reads and writes go to the profiles library with the CAN or LIN mode asked for on each
 * call, so a change of mode takes effect without telling this class.
 */
#include "profile_files.h"

#include "dialogs/unsaved_bitrate_dlg.h"

#include "profiles/profile_file.h"
#include "shell/lin_mode.h"
#include "shell/monitor_ini.h"
#include "shell/program_version.h"

std::string ProfileFiles::MonitorIniPath() const
{
    return GetMonitorIniPath();
}

profiles::MonitorProfile ProfileFiles::ReadProfile(const std::string& path)
{
    return profiles::ReadMonitorProfile(path, IsLinMode());
}

bool ProfileFiles::WriteProfile(const std::string& path, const profiles::MonitorProfile& profile)
{
    const ProgramVersion version = GetProgramVersion();
    return profiles::WriteMonitorProfile(path, profile, IsLinMode(), {version.major, version.minor});
}

bool ProfileFiles::AskUnsavedBitrateChanges(bool forLoad)
{
    if (!unsaved_)
        return true;
    CUnsavedBitrateDlg dialog(owner_);
    // The save callback is handed over in both cases; forLoad only decides whether storing is
    // allowed.
    dialog.storeAllowed = !forLoad;
    dialog.storeSettings = storeSettings_;
    dialog.saveProfile = saveProfile_;
    // Closing or cancelling the dialog gives false. The answer leaves unsaved_ alone: that flag
    // changes only through SetBitrateChangesUnsaved.
    return dialog.exec() == QDialog::Accepted;
}

void ProfileFiles::SetUnsavedBitrateOwner(QWidget* owner, std::function<bool()> storeSettings,
                                          std::function<bool()> saveProfile)
{
    owner_ = owner;
    storeSettings_ = std::move(storeSettings);
    saveProfile_ = std::move(saveProfile);
}
