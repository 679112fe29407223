/*
 * Adapts the acquisition engine to the main dialog. Public calls go to the engine or to the shared
 * MonitorNet. The privately inherited AcquisitionNet and MessageSink are the other direction,
 * through which the engine side can open and close the net, read its state and report messages
 * without outside callers seeing those methods. A remote error therefore takes a round trip: it is
 * stored in MonitorNet's sink and read back through RemoteErrorText().
 */
#pragma once

#include "acquisition/acquisition_engine.h"
#include "shell/services/monitor_net.h"
#include "shell/services/monitor_seams.h"

#include <QTimer>

#include <memory>
#include <string>

// The main dialog's acquisition: the engine on the main window's net side.
// A trigger run that ends by itself is stopped on the GUI thread.
class MonitorAcquisition final : public Acquisition, private AcquisitionNet, private net::MessageSink {
public:
    explicit MonitorAcquisition(std::shared_ptr<MonitorNet> net);
    ~MonitorAcquisition() override;

    bool IsRunning() const override { return engine_.IsRunning(); }
    bool HasFrames() const override;
    void StartAcquisition() override;
    void StopAcquisition() override;
    void PauseResume() override { engine_.PauseResume(); }
    void ClearFrames() override { engine_.ClearFrames(); }
    void StopReception(std::chrono::milliseconds limit) override;
    bool StartRun(const processing::CTriggerSettings* armed, bool remote) override;
    std::string RemoteErrorText() const override { return net_->RemoteErrorText(); }
    bool StopPreTriggerWriter(std::chrono::milliseconds limit) override;
    void SetCaptureCapacity(std::uint32_t frames) override;
    // The pointer leads into the engine member, so it must not be used after this object is
    // destroyed.
    CCaptureBuffer* Capture() override { return &engine_.Capture(); }
    void SetFramesAvailable(std::function<void()> handler) override { framesAvailable_ = std::move(handler); }
    AcquisitionStatus Status() const override;
    CStatisticsEngine* Statistics() override { return &engine_.Statistics(); }
    bool TakeBitrateChanged() override { return engine_.Statistics().TakeBitrateChanged(); }
    void WriteIdFilterRecord(bool singleErrorEnabled) override { engine_.WriteIdFilterRecord(singleErrorEnabled); }
    processing::TriggerInterfaceCopy HeaderInterface() override;

    AcquisitionEngine& engine() { return engine_; }

private:
    // AcquisitionNet
    bool OpenNet(bool remote) override;
    void CloseNet() override;
    // This overload belongs to AcquisitionNet and also names the receive thread; the public one
    // with only a limit is the dialog's call.
    bool StopReception(net::ReceiveThreadControl* thread, std::chrono::milliseconds limit) override;
    const net::OpenNetState& State() const override;
    const NetEntryPoints& EntryPoints() const override;
    CAcceptanceFilter* Filter() override;
    net::MessageSink& Sink() override { return *this; }
    bool LinMode() const override;
    void FillRunInfo(processing::LogRunInfo& info) override;
    // net::MessageSink: boxes go to the window's sink, remote texts stay here.
    int Show(const std::string& text, const std::string& caption, unsigned flags) override;
    void SetRemoteError(const std::string& text) override { net_->sink().SetRemoteError(text); }

    void watchRun();
    // The window's "HardwareTimestamp" and single-error settings, as the
    // log header reports them.
    void takeNetOptions();

    // Declared before the engine, so the net is built first and destroyed last and outlives the
    // engine.
    std::shared_ptr<MonitorNet> net_;
    AcquisitionEngine engine_;
    std::function<void()> framesAvailable_;
    QTimer runWatch_;
};
