#pragma once

#include "shell/linked_vylan.h"
#include "shell/services/monitor_seams.h"

// Start opens a receive handle on the chosen net and Stop closes it: no
// receive thread, no frames. Enough to claim the net (and to have the
// driver host started by the library) until reception is built.
class NetOnlyAcquisition final : public Acquisition {
public:
    explicit NetOnlyAcquisition(const LinkedVylan& linked);
    ~NetOnlyAcquisition() override;

    bool IsRunning() const override { return handle_ != VYLAN_NO_HANDLE; }
    bool HasFrames() const override { return false; }
    void StartAcquisition() override;
    void StopAcquisition() override { closeNet(); }
    void StopReception(std::chrono::milliseconds) override { closeNet(); }
    void StartLoggingFromCommandLine(bool withTrigger) override;
    bool StopPreTriggerWriter(std::chrono::milliseconds) override { return true; }
    void SetCaptureCapacity(std::uint32_t) override { }
    void SetNet(std::int32_t net) override { net_ = net; }

private:
    void closeNet();

    LinkedVylan linked_;
    std::int32_t net_ = 0;
    VYLAN_HANDLE handle_ = VYLAN_NO_HANDLE;
};
