#include "profile_files.h"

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
