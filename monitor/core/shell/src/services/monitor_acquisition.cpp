/*
 * Joins the acquisition engine to the open net and to the GUI. Outward it starts and stops runs
 * and reports their status; inward it is the object the engine was given at construction, and it
 * forwards net requests to the session held by net_. Before a run starts, the net options are
 * copied into the engine's settings. A timer runs during an acquisition and cleans up when the
 * receive thread has ended without a stop from the GUI.
 */
#include "monitor_acquisition.h"

#include "shell/exit_limits.h"
#include "shell/program_version.h"

#include <cstring>

namespace {
constexpr int kRunWatchMilliseconds = 200;
}

MonitorAcquisition::MonitorAcquisition(std::shared_ptr<MonitorNet> net) : net_(std::move(net)), engine_(*this)
{
    const ProgramVersion version = GetProgramVersion();
    engine_.Settings().programVersion = {version.major, version.minor};
    CCaptureBuffer& capture = engine_.Capture();
    // Posted from the receive thread to the GUI thread; without a frame list
    // each notification is taken at once.
    engine_.SetFramesAvailable([this, &capture](std::uint32_t, std::uintptr_t, std::intptr_t) {
        // The timer serves as context object: the call runs in its thread, and Qt drops it if the
        // timer is destroyed first. framesAvailable_ is read on delivery, so a list attached after
        // the posting still gets the call.
        QMetaObject::invokeMethod(
            &runWatch_,
            [this, &capture] {
                if (framesAvailable_)
                    framesAvailable_();
                else
                    capture.ClearFramesAvailablePosted();
            },
            Qt::QueuedConnection);
    });
    runWatch_.setInterval(kRunWatchMilliseconds);
    QObject::connect(&runWatch_, &QTimer::timeout, [this] { watchRun(); });
}

MonitorAcquisition::~MonitorAcquisition()
{
    // The receive thread must end before the members go, since its callback uses this object.
    engine_.StopReception(exit_limits::kReceiveThread);
}

bool MonitorAcquisition::HasFrames() const
{
    return const_cast<AcquisitionEngine&>(engine_).Capture().GetCount() != 0;
}

void MonitorAcquisition::StartAcquisition()
{
    takeNetOptions();
    // The watch starts only after a successful start; otherwise there is no run to look after.
    if (engine_.StartAcquisition(false))
        runWatch_.start();
}

void MonitorAcquisition::StopAcquisition()
{
    runWatch_.stop();
    engine_.StopAcquisition();
}

void MonitorAcquisition::StopReception(std::chrono::milliseconds limit)
{
    runWatch_.stop();
    engine_.StopReception(limit);
}

bool MonitorAcquisition::StopPreTriggerWriter(std::chrono::milliseconds limit)
{
    return engine_.StopPreTriggerWriter(limit);
}

// Only records the wish and marks it as changed; the buffer is not resized in this call.
void MonitorAcquisition::SetCaptureCapacity(std::uint32_t frames)
{
    engine_.Settings().backBufferFrames = frames;
    engine_.Settings().backBufferChanged = true;
}

AcquisitionStatus MonitorAcquisition::Status() const
{
    auto& engine = const_cast<AcquisitionEngine&>(engine_);
    const net::OpenNetState& state = net_->session().State();
    AcquisitionStatus status;
    status.net = state.netNumber;
    // strnlen stops at the end of the array, so a board name that fills it without a terminator is
    // still read within bounds.
    if (state.ifStatusValid)
        status.board.assign(state.ifStatus.boardid, strnlen(state.ifStatus.boardid, sizeof state.ifStatus.boardid));
    status.bitrateWord = state.bitrateWord;
    status.listenOnly =
        state.bitrateWord != 0x7FFFFFFF && state.bitrateWord != 0xFFFFFFFF && (state.bitrateWord & 0x40000000) != 0;
    status.paused = engine.IsPaused();
    CStatisticsEngine& statistics = engine.Statistics();
    status.busLoad = statistics.GraphBusLoad();
    status.frameRate = statistics.GraphFrameRate();
    status.lost = statistics.LostFrames();
    status.fifoOverruns = statistics.FifoOverruns();
    status.controllerOverruns = statistics.ControllerOverruns();
    // Zero tells the reader that no run is active.
    status.startTime = engine.IsRunning() ? engine.StartWallTime() : 0;
    const processing::CTriggerSettings& trigger = engine.Trigger();
    status.triggerMode = trigger.triggerMode;
    status.fileLogging = trigger.instantLogging && trigger.output.output_check;
    status.triggerState = trigger.state;
    return status;
}

// A run that ended by itself (trigger end, fatal read error) closes what it held.
void MonitorAcquisition::watchRun()
{
    // The engine still counts as running after its thread has ended, and this combination marks
    // such a run. The timer notices it at the next tick, about 200 ms later at most while the
    // event loop is free.
    if (engine_.IsRunning() && !engine_.ReceiveThreadActive())
        StopAcquisition();
}

// Starts a run, with the given trigger settings if there are any. If a run is already active it
// returns true at once, and the armed settings are not taken over.
bool MonitorAcquisition::StartRun(const processing::CTriggerSettings* armed, bool remote)
{
    if (engine_.IsRunning())
        return true;
    if (remote)
        net_->ClearRemoteErrorText();
    // The settings are copied before the start so that the engine begins with them; the caller
    // keeps its own.
    if (armed)
        engine_.Trigger() = *armed;
    takeNetOptions();
    if (engine_.StartAcquisition(remote)) {
        runWatch_.start();
        return true;
    }
    // A later plain start must not log with what this one armed.
    engine_.Trigger().triggerMode = false;
    engine_.Trigger().instantLogging = false;
    return false;
}

processing::TriggerInterfaceCopy MonitorAcquisition::HeaderInterface()
{
    // Refreshed here too, so the header reflects the present options even when no run has been
    // started since they changed.
    takeNetOptions();
    return engine_.HeaderInterface();
}

void MonitorAcquisition::takeNetOptions()
{
    const net::NetSessionOptions& options = net_->session().Options();
    engine_.Settings().hardwareTimestampSetting = options.hardwareTimestamps;
    engine_.Settings().singleErrorDiagnostic = options.singleErrorEvents;
}

bool MonitorAcquisition::OpenNet(bool remote)
{
    return net_->StartNet(remote);
}

void MonitorAcquisition::CloseNet()
{
    net_->session().CloseNet();
}

// This overload stops the given receive thread through the net session, while the one with only a
// limit stops the timer and asks the engine.
bool MonitorAcquisition::StopReception(net::ReceiveThreadControl* thread, std::chrono::milliseconds limit)
{
    return net_->session().StopReception(thread, limit);
}

const net::OpenNetState& MonitorAcquisition::State() const
{
    return net_->session().State();
}

const NetEntryPoints& MonitorAcquisition::EntryPoints() const
{
    return net_->entryPoints();
}

CAcceptanceFilter* MonitorAcquisition::Filter()
{
    return &net_->filter();
}

bool MonitorAcquisition::LinMode() const
{
    return net_->linMode();
}

void MonitorAcquisition::FillRunInfo(processing::LogRunInfo& info)
{
    const net::IdEnableTables& tables = net_->idTables();
    // The loop ends with the shorter table; entries of info beyond it keep their values.
    for (std::size_t id = 0; id < info.idEnableStates.size() && id < tables.active.size(); ++id)
        info.idEnableStates[id] = tables.active[id];
}

int MonitorAcquisition::Show(const std::string& text, const std::string& caption, unsigned flags)
{
    return net_->sink().Show(text, caption, flags);
}
