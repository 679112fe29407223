#pragma once

#include "profiles/monitor_profile.h"

#include <cstdint>
#include <string>

// Reading and writing profile files and the monitor INI file. Writing
// updates single keys, so a profile saved over an existing file keeps its
// other sections and keys.
namespace profiles {

struct ProfileVersion {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;  // minor x 10 + revision
};

// Every section with its defaults and read bounds; an empty path or a
// missing file gives every default.
MonitorProfile ReadMonitorProfile(const std::string& path, bool linMode);

// The sections in their order, "bitrates" last. The stale ranges of an
// older "filter29" are emptied and an old "device"/"29-Bit" is rewritten
// as "2". False when any key could not be written.
bool WriteMonitorProfile(const std::string& path, const MonitorProfile& profile, bool linMode,
                         const ProfileVersion& version);

// "filter29" alone; the reader gives none when the section has no "num".
bool WriteAcceptance29Profile(const std::string& path, const std::vector<Range29>& ranges);
std::optional<std::vector<Range29>> ReadAcceptance29Profile(const std::string& path);

// The table holds a CAN FD entry (the FD-edited flag is then written set).
bool HasFdEntry(const processing::BitrateTable& table);

// A plug-in name a profile may name: no folder part and no "..".
bool IsPlainPluginName(const std::string& name);

// The path with ".qrmini" (".linini") added when its file name has no
// extension.
std::string WithProfileExtension(const std::string& path, bool linMode);

}  // namespace profiles
