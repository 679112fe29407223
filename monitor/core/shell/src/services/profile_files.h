#pragma once

#include "shell/services/monitor_seams.h"

// Profile files and the monitor INI file on disk, in the present mode (CAN
// or LIN).
class ProfileFiles final : public ProfileStore {
public:
    std::string MonitorIniPath() const override;
    profiles::MonitorProfile ReadProfile(const std::string& path) override;
    bool WriteProfile(const std::string& path, const profiles::MonitorProfile& profile) override;
    // The bit-rate configurator keeps no unsaved changes yet.
    bool AskUnsavedBitrateChanges(bool) override { return true; }
};
