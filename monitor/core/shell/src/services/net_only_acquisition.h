#pragma once

#include "shell/services/monitor_net.h"
#include "shell/services/monitor_seams.h"

#include <memory>

// Start opens the chosen net as reception would (both handles, bit rate,
// events, identifier enables, 29-bit filter) and Stop closes it: no
// receive thread, no frames yet.
class NetOnlyAcquisition final : public Acquisition {
public:
    explicit NetOnlyAcquisition(std::shared_ptr<MonitorNet> net);
    ~NetOnlyAcquisition() override;

    bool IsRunning() const override { return running_; }
    bool HasFrames() const override { return false; }
    void StartAcquisition() override;
    void StopAcquisition() override;
    void StopReception(std::chrono::milliseconds limit) override;
    void StartLoggingFromCommandLine(bool withTrigger) override;
    bool StopPreTriggerWriter(std::chrono::milliseconds) override { return true; }
    void SetCaptureCapacity(std::uint32_t) override { }

private:
    std::shared_ptr<MonitorNet> net_;
    bool running_ = false;
};
