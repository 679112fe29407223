#pragma once

#include "shell/services/monitor_seams.h"

// Reads from a profile file the values the start-up applies, with the
// defaults of the profile format (an empty path gives every default).
class ProfileValuesReader final : public ProfileStore {
public:
    std::string MonitorIniPath() const override;
    ProfileValues ReadProfile(const std::string& path) override;
    bool LoadProfile(const std::string&) override { return false; }
    bool AskUnsavedBitrateChanges(bool) override { return true; }
};
