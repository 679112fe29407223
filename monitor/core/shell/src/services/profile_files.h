#pragma once

#include "shell/services/monitor_seams.h"

// Profile files and the monitor INI file on disk, in the present mode (CAN
// or LIN).
class ProfileFiles final : public ProfileStore {
public:
    std::string MonitorIniPath() const override;
    profiles::MonitorProfile ReadProfile(const std::string& path) override;
    bool WriteProfile(const std::string& path, const profiles::MonitorProfile& profile) override;
    // Without unsaved changes: true at once. Otherwise the question
    // "Unsaved Bitrate Configurator Changes"; storing the settings is
    // offered only when no profile is about to be loaded.
    bool AskUnsavedBitrateChanges(bool forLoad) override;
    void SetBitrateChangesUnsaved(bool unsaved) override { unsaved_ = unsaved; }
    bool BitrateChangesUnsaved() const override { return unsaved_; }
    void SetUnsavedBitrateOwner(QWidget* owner, std::function<bool()> storeSettings,
                                std::function<bool()> saveProfile) override;

private:
    bool unsaved_ = false;
    QWidget* owner_ = nullptr;
    std::function<bool()> storeSettings_;
    std::function<bool()> saveProfile_;
};
