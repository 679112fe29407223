#pragma once

#include "acquisition/frame_intake.h"
#include "acquisition/pre_trigger.h"
#include "acquisition/receive_thread.h"
#include "acquisition/reception_flags.h"
#include "acquisition/statistics_engine.h"
#include "core/capture_buffer.h"
#include "net/message_sink.h"
#include "net/net_session.h"
#include "processing/log_writer.h"
#include "processing/trigger_settings.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CAcceptanceFilter;
namespace processing {
class CLogConvertQueue;
}  // namespace processing

// The open net as the acquisition uses it; the main window's net side
// stands behind it.
class AcquisitionNet {
public:
    virtual ~AcquisitionNet() = default;
    // Opens both handles and prepares reception; false with everything
    // closed (and the reason reported) when it failed.
    virtual bool OpenNet(bool remote) = 0;
    virtual void CloseNet() = 0;
    // Closes the receive handle, waits for the thread, closes the net.
    virtual bool StopReception(net::ReceiveThreadControl* thread, std::chrono::milliseconds limit) = 0;
    virtual const net::OpenNetState& State() const = 0;
    virtual const NetEntryPoints& EntryPoints() const = 0;
    // The 29-bit filter whose software check the receive thread applies; null: none.
    virtual CAcceptanceFilter* Filter() = 0;
    virtual net::MessageSink& Sink() = 0;
    virtual bool LinMode() const = 0;
    // The identifier enables and filter flag for the log header.
    virtual void FillRunInfo(processing::LogRunInfo& info) = 0;
};

// Settings of the monitor that the run control reads.
struct AcquisitionSettings {
    std::uint32_t backBufferFrames = 100000;
    bool backBufferChanged = false;
    bool logStatistics = true;  // "Enable bus statistics in logfiles"
    bool hardwareTimestampSetting = true;
    bool singleErrorDiagnostic = false;
    bool staticView = false;
    std::string idDescriptionPath;
    processing::ProgramVersion programVersion;
};

// The monitor's run control without a window: start (net, log file,
// statistics, time base, receive thread), pause and resume, stop and clear.
// Every call runs on the GUI thread.
class AcquisitionEngine {
public:
    explicit AcquisitionEngine(AcquisitionNet& net);
    ~AcquisitionEngine();
    AcquisitionEngine(const AcquisitionEngine&) = delete;
    AcquisitionEngine& operator=(const AcquisitionEngine&) = delete;

    // True when the acquisition runs afterwards.
    bool StartAcquisition(bool remote);
    void PauseResume();
    // While a log file is written: the identifier enables as they are now.
    void WriteIdFilterRecord(bool singleErrorEnabled);
    void StopAcquisition();
    void ClearFrames();
    // Ends the receive thread and closes the net (exit, net change).
    bool StopReception(std::chrono::milliseconds limit);
    bool OpenLogging(std::string& error);
    // What a log header says of the interface, as the open or last net
    // reported it: every log written now, live or saved afterwards, gets it.
    processing::TriggerInterfaceCopy HeaderInterface() const;
    void CloseLogging();
    bool StopPreTriggerWriter(std::chrono::milliseconds limit) { return preTrigger_.Stop(limit); }
    bool StopStatistics(std::chrono::milliseconds limit) { return statistics_.Stop(limit); }

    // The active plug-in, or none: it is told of starts, pauses, stops and
    // clears, and analyses received frames when its start notice asks for
    // it. Its private memory size sizes the capture buffer's plug-in memory
    // (emptying it when the size changes); its row keys key the static
    // view. A plug-in set while running analyses from the next start on;
    // none (set before the plug-in is unloaded) is never called again.
    void SetPlugin(const processing::AnalysisPlugin* plugin);

    // The background conversion queues that the log files of a run with
    // text conversion go to: the main files and the pre-trigger files.
    void SetConversionQueues(std::shared_ptr<processing::CLogConvertQueue> mainQueue,
                             std::shared_ptr<processing::CLogConvertQueue> preTriggerQueue);

    // Running: a start succeeded and no stop came yet (the receive thread
    // may have ended by itself after a trigger run or a fatal error).
    bool IsRunning() const { return flags_.receptionRunning; }
    bool IsPaused() const { return flags_.receptionPaused; }
    bool ReceiveThreadActive() const { return flags_.receiveThreadActive != 0; }
    // The receive thread is past its start-up drain.
    bool ReceiveThreadReading() const { return flags_.threadInRunPhase; }
    std::time_t StartWallTime() const { return startWallTime_; }

    processing::CTriggerSettings& Trigger() { return trigger_; }
    AcquisitionSettings& Settings() { return settings_; }
    CCaptureBuffer& Capture() { return capture_; }
    CStatisticsEngine& Statistics() { return statistics_; }
    FrameIntake& Intake() { return intake_; }
    ReceptionFlags& Flags() { return flags_; }
    PreTriggerWriter& PreTrigger() { return preTrigger_; }
    const processing::CLogFileWriter* Writer() const { return writer_.get(); }

    // Where frames-available goes (the frame list); set before the first start.
    void SetFramesAvailable(PostMessageFn post) { intake_.framesAvailable = std::move(post); }
    // The receive thread's read; a test replaces the driver's.
    std::function<std::unique_ptr<ReceiveReader>(const NetEntryPoints&, VYLAN_HANDLE, std::int32_t)> makeReader =
        MakeVylanReader;

private:
    bool startReception();
    void failStart();
    void report(bool remote, const std::string& text, const std::string& remoteText, unsigned flags);
    std::uint64_t interfaceTimestampFrequency() const;
    void notifyPlugin(std::uint32_t code, std::uint32_t parameter);
    std::uint32_t notifyParameter();
    void startPluginAnalysis();
    std::uint32_t pluginMemorySize() const;

    AcquisitionNet& net_;
    AcquisitionSettings settings_;
    ReceptionFlags flags_;
    processing::CTriggerSettings trigger_;
    CCaptureBuffer capture_;
    CStatisticsEngine statistics_;
    PreTriggerWriter preTrigger_;
    FrameIntake intake_;
    std::unique_ptr<ReceiveThread> thread_;
    std::unique_ptr<processing::CLogFileWriter> writer_;
    std::shared_ptr<processing::CLogConvertQueue> mainQueue_;
    std::shared_ptr<processing::CLogConvertQueue> preTriggerQueue_;
    std::optional<processing::AnalysisPlugin> plugin_;
    TimeBase timeBase_;
    std::time_t startWallTime_ = 0;
    bool remoteStart_ = false;
};
