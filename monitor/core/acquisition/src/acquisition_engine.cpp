/*
 * Runs one acquisition from start to stop, joining the net, the statistics engine, the log writer,
 * the analysis plug-in, the capture buffer and the receive thread. StartAcquisition builds these
 * up in a fixed order, since the log header needs the statistics handle, and the receive thread
 * needs the writer, buffer mode, plug-in and time base in place. StopAcquisition and failStart
 * take them down from the other end: first reception, then the log, then the statistics handle.
 * The intake holds plain pointers to the writer and the plug-in owned here, so they are withdrawn
 * from it before either is replaced or destroyed. The GUI side steers the receive thread through
 * the atomics in flags_, and g_captureLock guards changes to the capture buffer.
 */
#include "acquisition/acquisition_engine.h"

#include "core/capture_lock.h"
#include "processing/log_convert_queue.h"
#include "win/clock.h"
#include "win/priority.h"
#include "win/thread_message.h"

#include <algorithm>
#include <cstdio>
#include <time.h>

namespace {

using namespace std::chrono_literals;

constexpr unsigned kOk = 0x0;
constexpr unsigned kIconWarning = 0x30;
constexpr unsigned kIconStop = 0x10;
constexpr int kTimestampAttempts = 100;
// Also the smallest buffer that OpenLogging reserves for preceding frames, not just the
// replacement for a negative setting.
constexpr std::int32_t kPrecedingDefault = 1000;
constexpr std::int32_t kPrecedingMaximum = 5000000;
constexpr auto kWriterWait = 20s;
constexpr auto kThreadWait = 20s;
// Kept apart from 0: interfaceTimestampFrequency returns 0 when hardware timestamps are selected
// but not in use, and this value when they are not selected.
constexpr std::uint64_t kTimestampDeselected = ~std::uint64_t(0);

}  // namespace

AcquisitionEngine::AcquisitionEngine(AcquisitionNet& net)
    : net_(net), statistics_(net.EntryPoints()), preTrigger_(capture_),
      intake_(capture_, statistics_, trigger_, flags_, preTrigger_)
{
    capture_.Resize(settings_.backBufferFrames, 0);
}

// The receive thread has to end first, because its batches go through the writer, the statistics
// and the pre-trigger writer that the later calls shut down.
AcquisitionEngine::~AcquisitionEngine()
{
    StopReception(kThreadWait);
    CloseLogging();
    statistics_.Stop(kThreadWait);
    preTrigger_.Stop(kWriterWait);
    // A receive thread that never ended still uses what it was given.
    if (thread_ && thread_->Abandoned())
        (void)thread_.release();
}

void AcquisitionEngine::report(bool remote, const std::string& text, const std::string& remoteText, unsigned flags)
{
    if (remote)
        net_.Sink().SetRemoteError(remoteText);
    else
        net_.Sink().Show(text, "Lumora", flags);
}

// Returns false with the net closed again when the net or the log cannot be opened; later failures
// go through failStart. The steps depend on each other, so keep their order when adding one.
bool AcquisitionEngine::StartAcquisition(bool remote)
{
    // A call during a run reports success and changes nothing, not even remoteStart_.
    if (flags_.receptionRunning)
        return true;
    remoteStart_ = remote;
    flags_.lastReceiveError = 0;
    flags_.stopRequested = false;
    flags_.receptionPaused = false;
    ClearFrames();
    startWallTime_ = std::time(nullptr);

    statistics_.ResetCounters();
    trigger_.state = processing::kTriggerNone;
    intake_.triggerState = processing::kTriggerNone;
    if (!net_.OpenNet(remote)) {
        net_.CloseNet();
        return false;
    }

    const net::OpenNetState& state = net_.State();
    CStatisticsEngine::NetFacts facts;
    facts.linMode = net_.LinMode();
    facts.fdMode = state.rxFdMode;
    facts.netOpen = state.rxOpen;
    facts.features = state.ifStatus.features;
    facts.infoFeatures = state.ifInfo.features;
    facts.hwTimestamps = state.hwTimestampsAvailable;
    facts.timestampFrequency = state.timestampFrequency;
    // Has to precede OpenLogging, which copies controller type, clock, serial number and bit rate
    // details from the statistics engine into the log's run information. The result can be ignored
    // here because later steps ask StatisticsAvailable themselves.
    statistics_.Start(state.netNumber, facts);

    if (trigger_.triggerMode || trigger_.instantLogging) {
        if (trigger_.buffer_check)
            ClearFrames();
        intake_.triggerFired = false;
        std::string error;
        if (!OpenLogging(error)) {
            // Both modes are switched off, so another start runs without a log unless one of them
            // is set again.
            trigger_.triggerMode = false;
            trigger_.instantLogging = false;
            report(remote, "Cannot start file logging: " + error, error, kOk | kIconWarning);
            // Nothing stays open after a failed start.
            statistics_.Close();
            net_.CloseNet();
            return false;
        }
        if (trigger_.triggerMode) {
            trigger_.state = processing::kTriggerWaiting;
            intake_.triggerState = processing::kTriggerWaiting;
        }
        // Set for instant logging too, so process evaluates the trigger for those batches as well.
        intake_.triggerActive = true;
    }

    {
        // Comes after OpenLogging, which may have raised backBufferFrames and set
        // backBufferChanged to make room for preceding frames.
        std::lock_guard lock(g_captureLock);
        if (settings_.backBufferChanged) {
            settings_.backBufferChanged = false;
            capture_.Resize(settings_.backBufferFrames, pluginMemorySize());
        }
        capture_.SetMode(state.fdRecordsInUse,
                         trigger_.triggerMode && trigger_.output.output_check && trigger_.preceding_check);
    }

    startPluginAnalysis();
    // Set before the thread is created, so the thread finds a running reception from its first
    // look; failStart takes it back.
    flags_.receptionRunning = true;
    if (!startReception()) {
        failStart();
        return false;
    }
    return true;
}

std::uint32_t AcquisitionEngine::pluginMemorySize() const
{
    // A plug-in without an analyze entry gets no private memory per frame, whatever size it
    // states.
    return plugin_ && plugin_->analyzePresent ? plugin_->privateMemorySize : 0;
}

// OpenLogging gives the writer raw pointers to these queues, so they must not be replaced while a
// writer is open unless another owner keeps the old ones alive.
void AcquisitionEngine::SetConversionQueues(std::shared_ptr<processing::CLogConvertQueue> mainQueue,
                                            std::shared_ptr<processing::CLogConvertQueue> preTriggerQueue)
{
    mainQueue_ = std::move(mainQueue);
    preTriggerQueue_ = std::move(preTriggerQueue);
}

void AcquisitionEngine::SetPlugin(const processing::AnalysisPlugin* plugin)
{
    // The intake points at the object inside plugin_. SetAnalysis takes the lock held during a
    // batch, so once it returns no batch is using the old plug-in and plugin_ can be overwritten.
    intake_.SetAnalysis(nullptr, false);
    if (plugin)
        plugin_ = *plugin;
    else
        plugin_.reset();
    std::lock_guard lock(g_captureLock);
    capture_.SetPluginKeying(plugin_ && plugin_->KeysStaticRows());
    // The capacity stays as it is; the resize is needed because each stored frame has room for the
    // plug-in's private memory, whose size has changed.
    if (capture_.GetPluginMemorySize() != pluginMemorySize())
        capture_.Resize(capture_.GetCapacity(), pluginMemorySize());
}

std::uint32_t AcquisitionEngine::notifyParameter()
{
    return capture_.IsStaticView() ? 0 : settings_.backBufferFrames;
}

void AcquisitionEngine::notifyPlugin(std::uint32_t code, std::uint32_t parameter)
{
    if (!plugin_)
        return;
    // The plug-in's answer is dropped here; the start notice in startPluginAnalysis is the one
    // whose answer counts.
    std::uint32_t word = 0;
    plugin_->entries.notify(code, parameter, &word);
}

// The start notice decides whether the plug-in analyses this run; a run it
// analyses starts with an empty list.
void AcquisitionEngine::startPluginAnalysis()
{
    bool analyse = false;
    bool endEveryFrame = false;
    if (plugin_) {
        // The word is preset to the default answer, so a plug-in that leaves it untouched is
        // analysed with unless it declares no analysis by default.
        std::uint32_t word = plugin_->NoAnalysisByDefault() ? 0 : LUMORA_NOTIFY_OUT_ANALYZE;
        plugin_->entries.notify(trigger_.triggerMode ? LUMORA_NOTIFY_START_TRIGGERED : LUMORA_NOTIFY_START,
                                notifyParameter(), &word);
        analyse = (word & LUMORA_NOTIFY_OUT_ANALYZE) != 0 && plugin_->analyzePresent;
        endEveryFrame =
            (word & LUMORA_NOTIFY_OUT_ANALYZE) && (word & LUMORA_NOTIFY_OUT_END_EVERY_FRAME) && trigger_.triggerMode;
        // The plug-in therefore receives the cleared notice after its start notice, and before the
        // intake passes it a frame.
        if (analyse)
            ClearFrames();
    }
    intake_.SetAnalysis(analyse ? &*plugin_ : nullptr, endEveryFrame);
}

// A start that failed after the net opened: stopped, with the net, the
// writer and the statistics handle closed.
void AcquisitionEngine::failStart()
{
    // Reached with the thread missing or not started, so thread_ may be empty. The writer closes
    // after reception has been stopped, as in a normal stop.
    flags_.receptionRunning = false;
    intake_.triggerActive = false;
    intake_.fileLoggingActive = false;
    net_.StopReception(thread_.get(), kThreadWait);
    CloseLogging();
    statistics_.Close();
}

std::uint64_t AcquisitionEngine::interfaceTimestampFrequency() const
{
    const net::OpenNetState& state = net_.State();
    if (state.hwTimestampsInUse)
        return state.timestampFrequency;
    return settings_.hardwareTimestampSetting ? 0 : kTimestampDeselected;
}

processing::TriggerInterfaceCopy AcquisitionEngine::HeaderInterface() const
{
    processing::TriggerInterfaceCopy copy;
    copy.timestampFrequency = interfaceTimestampFrequency();
    copy.controllerType = statistics_.ControllerType();
    copy.controllerClock = statistics_.ControllerClock();
    copy.boardSerial = statistics_.SerialNumber();
    copy.singleErrorEnabled = settings_.singleErrorDiagnostic;
    return copy;
}

bool AcquisitionEngine::startReception()
{
    const net::OpenNetState& state = net_.State();
    // Refuses while an earlier receive thread still exists, since two threads would share one
    // intake and one set of flags.
    if (!state.rxOpen || (thread_ && thread_->Exists()))
        return false;
    const NetEntryPoints& vylan = net_.EntryPoints();
    timeBase_ = TimeBase{};
    timeBase_.softwareClockFrequency = win::QueryPerformanceFrequency();
    // The driver's timestamp is also needed when just the statistics are available, even if the
    // frames are timed by the software clock.
    if (state.hwTimestampsInUse || statistics_.StatisticsAvailable()) {
        const std::uint32_t thread = win::GetCurrentThreadId();
        const int priority = win::GetThreadPriority(thread);
        // The driver timestamp and the wall clock must be read close together: a delay between the
        // two reads would shift each absolute time of the run by that amount. The old priority is
        // restored on the failure path as well.
        win::SetThreadPriority(thread, win::THREAD_PRIORITY_TIME_CRITICAL);
        std::uint64_t timestamp = 0;
        VYLAN_RESULT result = VYLAN_NOT_IMPLEMENTED;
        for (int attempt = 0; attempt < kTimestampAttempts && result != VYLAN_SUCCESS; ++attempt)
            result = vylan.canIoctl(state.rxHandle, VYLAN_IOCTL_GET_TIMESTAMP, &timestamp);
        if (result != VYLAN_SUCCESS) {
            win::SetThreadPriority(thread, priority);
            char text[64];
            std::snprintf(text, sizeof text, "Error $%08X get timestamp! (%d runs)", unsigned(result),
                          kTimestampAttempts);
            if (remoteStart_)
                net_.Sink().SetRemoteError(text);
            else
                net_.Sink().Show(text, "Lumora", kOk | kIconStop);
            return false;
        }
        // With tv_sec 1700000000 and tv_nsec 123456789, the base becomes 1700000000123000
        // microseconds.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        win::SetThreadPriority(thread, priority);
        // Whole milliseconds, as the wall clock of the start was read.
        timeBase_.baseMicroseconds = (std::uint64_t(now.tv_sec) * 1000 + std::uint64_t(now.tv_nsec) / 1000000) * 1000;
        // This tick count and baseMicroseconds stand for the same moment, and TimestampToAbsTime
        // converts by the distance from it. startTimestamp has the same value, so the first
        // frame's delta counts from the start of the run.
        timeBase_.timestampBase = timestamp;
        timeBase_.startTimestamp = timestamp;
    } else {
        // Without driver timestamps, times are milliseconds since this reference.
        // lastBatchMilliseconds starts at about 0, so the first batch's delta is the time since
        // the start.
        timeBase_.softwareClockReference = win::QueryPerformanceCounter();
        timeBase_.lastBatchMilliseconds =
            std::int32_t((win::QueryPerformanceCounter() - timeBase_.softwareClockReference) * 1000 /
                         timeBase_.softwareClockFrequency);
    }

    ReceiveRoad road;
    road.recordFormat = std::int32_t(state.recordFormat);
    road.recordSize = std::uint32_t(state.recordSize);
    road.hwTimestampsInUse = state.hwTimestampsInUse;
    road.hwTimestampsAvailable = state.hwTimestampsAvailable;
    road.fdRecordsInUse = state.fdRecordsInUse;
    road.timestampFrequency = state.timestampFrequency;
    road.ticksPerMicrosecond = state.ticksPerMicrosecond;
    road.highResolutionTimestamps = state.highResolutionTimestamps;
    // BeginRun writes the intake's state without a lock, so it has to finish before the receive
    // thread starts.
    intake_.BeginRun(road, timeBase_);

    statistics_.StartPolling();
    if (writer_ && statistics_.StatisticsAvailable() && settings_.logStatistics) {
        processing::StatisticsSnapshot snapshot;
        statistics_.GetSnapshot(&snapshot);
        writer_->WriteStatisticsRecords(snapshot);
    }

    ReceiveThreadSetup setup;
    setup.road = road;
    setup.linMode = net_.LinMode();
    setup.tolerantBoard = state.boardIsEth && !state.boardIsUsb;
    setup.fileLoggingActive = intake_.fileLoggingActive;
    setup.filter = net_.Filter();
    setup.startTimestamp = timeBase_.startTimestamp;
    // Assigning to thread_ would destroy the old object while its abandoned thread may still use
    // it, so the object is deliberately given up instead.
    if (thread_ && thread_->Abandoned())
        (void)thread_.release();
    thread_ = std::make_unique<ReceiveThread>(flags_, intake_, statistics_, capture_);
    // Already 1 when the thread begins to run; a failed Start sets it back to 0.
    flags_.receiveThreadActive = 1;
    if (!thread_->Start(makeReader(vylan, state.rxHandle, road.recordFormat), setup)) {
        flags_.receiveThreadActive = 0;
        if (remoteStart_)
            net_.Sink().SetRemoteError("Error CreateThread");
        else
            net_.Sink().Show("Error CreateThread", "Lumora", kOk | kIconStop);
        return false;
    }
    return true;
}

// Returns true without creating a writer when neither mode is on or no output file is wanted. On
// failure error is filled, and both writer_ and the intake's pointer are left null.
bool AcquisitionEngine::OpenLogging(std::string& error)
{
    if (!(trigger_.triggerMode || trigger_.instantLogging) || !trigger_.output.output_check)
        return true;
    intake_.fileLoggingActive = false;
    const net::OpenNetState& state = net_.State();
    trigger_.interfaceCopy = HeaderInterface();

    // The assignment to writer_ below destroys any earlier writer, so the intake must let go of it
    // first.
    intake_.writer = nullptr;
    processing::LogToTextOptions conversion;
    conversion.linMode = net_.LinMode();
    conversion.statistics = settings_.logStatistics;
    conversion.runningVersion = settings_.programVersion;
    for (processing::CLogConvertQueue* queue : {mainQueue_.get(), preTriggerQueue_.get()})
        if (queue)
            queue->SetConversionDefaults(conversion);
    writer_ = std::make_unique<processing::CLogFileWriter>(mainQueue_.get(), preTriggerQueue_.get(), &trigger_);
    processing::LogWriterSettings log;
    log.convert = trigger_.output.convert_check;
    log.prependDate = trigger_.output.prependdate_check;
    log.preTrigger = (trigger_.start_can_check || trigger_.start_vyev) && trigger_.preceding_check;
    if (log.preTrigger) {
        // A reference, so the correction is stored in the trigger settings: -1 becomes 1000 and
        // 9000000 becomes 5000000. A setting of 200 stays 200, while the buffers below still get
        // room for 1000 frames.
        std::int32_t& count = trigger_.preceding_value;
        if (count < 0)
            count = kPrecedingDefault;
        if (count > kPrecedingMaximum)
            count = kPrecedingMaximum;
        const std::uint32_t frames = std::uint32_t(std::clamp(count, kPrecedingDefault, kPrecedingMaximum));
        // The buffer is enlarged, not shrunk, and the resize itself waits for StartAcquisition,
        // which does it under g_captureLock.
        if (settings_.backBufferFrames < frames) {
            settings_.backBufferFrames = frames;
            settings_.backBufferChanged = true;
        }
        preTrigger_.Resize(frames);
        preTrigger_.StartThread();
    }
    const auto& out = trigger_.output;
    log.append = out.append_check;
    log.overwrite = out.overwrite_check;
    log.splitSizeKb = out.splitsize_check ? out.splitsize_value : 0;
    log.splitFrames = out.splitnumber_check ? out.splitnumber_value : 0;
    log.splitSeconds = out.splitdur_check ? out.splitdur_value : 0;
    // A ring needs a split condition: with splitcirc_value 5 but no split by size, number or
    // duration, the result is 0. Negative values also give 0.
    log.ringFiles = out.splitcirc_check && (out.splitsize_check || out.splitnumber_check || out.splitdur_check)
                        ? std::uint32_t(std::max(out.splitcirc_value, 0))
                        : 0;
    log.path = out.filename;
    log.idDescriptionPath = settings_.idDescriptionPath;
    log.linMode = net_.LinMode();
    processing::LogRunInfo& info = log.runInfo;
    info.interfaceStatus = state.ifStatus;
    info.interfaceInformationRead = state.ifInfoValid;
    info.interfaceInformation = state.ifInfo;
    info.bitrateWord = state.bitrateWord;
    info.bitrateDetails = statistics_.Details();
    info.bitrateSelection = state.bitrateX;
    info.retransmissionOptions = statistics_.RetransmissionOptions();
    info.netNumber = state.netNumber;
    info.programVersion = settings_.programVersion;
    net_.FillRunInfo(info);
    log.timestampToAbsTime = [this](std::uint64_t timestamp) {
        processing::LogTimeStamp stamp;
        intake_.TimestampToAbsTime(timestamp, &stamp);
        return stamp;
    };
    if (!writer_->Open(log, &error)) {
        writer_.reset();
        return false;
    }
    // Published after Open has succeeded, so the receive thread cannot meet a writer without a
    // file. With a trigger waiting, fileLoggingActive stays false here.
    intake_.writer = writer_.get();
    if (trigger_.instantLogging)
        intake_.fileLoggingActive = true;
    intake_.logStatistics = settings_.logStatistics;
    if (log.preTrigger)
        ClearFrames();
    return true;
}

// Reception must have been stopped by the caller, because the writer is destroyed here and the
// intake uses it through a plain pointer. Without a writer this just waits for the pre-trigger
// writer and stops idle queues.
void AcquisitionEngine::CloseLogging()
{
    preTrigger_.WaitUntilWritten(kWriterWait);
    // An idle worker ends; one still converting finishes its file first.
    for (processing::CLogConvertQueue* queue : {mainQueue_.get(), preTriggerQueue_.get()})
        if (queue && !queue->IsBusy())
            queue->Stop();
    if (writer_) {
        intake_.fileLoggingActive = false;
        if (statistics_.StatisticsAvailable()) {
            processing::StatisticsSnapshot snapshot;
            statistics_.GetSnapshot(&snapshot);
            if (settings_.logStatistics)
                writer_->WriteStatisticsRecord(snapshot, false);
        }
        intake_.writer = nullptr;
        writer_->Close(false);
        writer_.reset();
    }
    preTrigger_.WaitUntilWritten(kWriterWait);
}

// Toggles the pause and is ignored outside a run. Resuming sends the plug-in the start notice
// again, but its answer is dropped, so whether it analyses does not change.
void AcquisitionEngine::PauseResume()
{
    if (!flags_.receptionRunning)
        return;
    const bool paused = !flags_.receptionPaused;
    flags_.receptionPaused = paused;
    notifyPlugin(paused ? LUMORA_NOTIFY_PAUSED : LUMORA_NOTIFY_START, notifyParameter());
    if (writer_)
        writer_->WritePauseRecord(paused);
}

void AcquisitionEngine::WriteIdFilterRecord(bool singleErrorEnabled)
{
    if (!writer_ || !flags_.receptionRunning)
        return;
    processing::LogRunInfo info;
    net_.FillRunInfo(info);
    writer_->WriteIdFilterRecord(!info.ext29Disabled, singleErrorEnabled, info.idEnableStates);
}

// Returns false when the receive thread did not end within the limit; the destructor and
// startReception then deal with an abandoned thread.
bool AcquisitionEngine::StopReception(std::chrono::milliseconds limit)
{
    flags_.receptionRunning = false;
    const bool ended = net_.StopReception(thread_.get(), limit);
    intake_.triggerActive = false;
    return ended;
}

void AcquisitionEngine::StopAcquisition()
{
    StopReception(kThreadWait);
    CloseLogging();
    statistics_.Close();
    notifyPlugin(LUMORA_NOTIFY_STOPPED, 0);
}

void AcquisitionEngine::ClearFrames()
{
    // A running static view is paused around the clearing. A pause that was already set is left
    // alone, so clearing never resumes a paused reception.
    const bool pauseForClear = settings_.staticView && flags_.receptionRunning && !flags_.receptionPaused;
    if (pauseForClear)
        flags_.receptionPaused = true;
    {
        // Callers must not hold g_captureLock, which is taken here; StartAcquisition keeps its
        // calls outside its own locked block. The plug-in gets its notice with the lock held.
        std::lock_guard lock(g_captureLock);
        capture_.Clear();
        notifyPlugin(LUMORA_NOTIFY_CLEARED, 0);
        if (intake_.framesAvailable)
            capture_.PostFramesAvailable(intake_.framesAvailable);
    }
    statistics_.ResetCounters();
    intake_.ResetFrameCounter();
    if (pauseForClear)
        flags_.receptionPaused = false;
}
