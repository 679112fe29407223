#pragma once

#include "acquisition/reception_flags.h"
#include "core/capture_buffer.h"
#include "core/frame_records.h"
#include "processing/log_records.h"
#include "processing/plugin_binding.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class CStatisticsEngine;
class PreTriggerWriter;
namespace processing {
class CLogFileWriter;
class CTriggerSettings;
struct TriggerFrameCondition;
struct TriggerEventCondition;
}  // namespace processing

// The receive road of the open net, fixed for one run.
struct ReceiveRoad {
    std::int32_t recordFormat = kRecordCmsg;
    std::uint32_t recordSize = 16;
    bool hwTimestampsInUse = false;
    bool hwTimestampsAvailable = false;
    bool fdRecordsInUse = false;
    std::uint64_t timestampFrequency = 0;
    double ticksPerMicrosecond = 0;
    bool highResolutionTimestamps = false;
};

// The time base of a run, taken by the start.
struct TimeBase {
    std::uint64_t timestampBase = 0;  // device time stamp of baseMicroseconds
    std::uint64_t baseMicroseconds = 0;  // since 1970 UTC
    std::uint64_t startTimestamp = 0;
    std::int64_t softwareClockReference = 0;
    std::int64_t softwareClockFrequency = 1;
    std::int32_t lastBatchMilliseconds = 0;
};

// Largest batch of one read.
inline constexpr std::uint32_t kReceiveBatch = 10000;

// Turns each batch of the receive thread into stored frames: time records,
// numbers and flags, the statistics count, the trigger, the log file and
// the capture buffer under g_captureLock. Runs on the receive thread; the
// GUI thread only sets it up between runs and reads its atomics.
class FrameIntake {
public:
    FrameIntake(CCaptureBuffer& capture, CStatisticsEngine& statistics, processing::CTriggerSettings& trigger,
                ReceptionFlags& flags, PreTriggerWriter& preTrigger);
    ~FrameIntake();

    void BeginRun(const ReceiveRoad& road, const TimeBase& timeBase);
    // The plug-in whose Analyze runs on every frame of the run, or none; the
    // next analysed frame is the first after a start. With endEveryFrame,
    // once the trigger fired its end is evaluated on every frame, so the
    // plug-in's end marks can end a run without end conditions. The
    // plug-in's private memory size must be the capture buffer's. Waits
    // for a batch under way: afterwards the previous plug-in is not called.
    void SetAnalysis(const processing::AnalysisPlugin* plugin, bool endEveryFrame);
    // records: recordSize bytes each; times: room for count records.
    void ProcessReceivedFrames(std::uint8_t* records, std::uint32_t count, FrameTimeRecord* times);
    // Ends a trigger run (only while one is active).
    void StopLoggingFlags(bool stoppedByUser);
    // Clear: numbering starts again at 1, also when a batch is under way.
    void ResetFrameCounter()
    {
        frameCounter_ = 1;
        counterReset_ = true;
    }
    std::uint32_t FrameCounter() const { return frameCounter_; }

    // Absolute time of a device time stamp; returns the seconds.
    std::uint32_t TimestampToAbsTime(std::uint64_t timestamp, processing::LogTimeStamp* out) const;

    std::atomic<processing::CLogFileWriter*> writer{nullptr};
    std::atomic<bool> triggerActive{false};
    std::atomic<bool> fileLoggingActive{false};
    std::atomic<bool> logStatistics{false};
    std::atomic<bool> triggerFired{false};  // the start condition fired in this run
    // The trigger's state for readers on other threads.
    std::atomic<std::int32_t> triggerState{0};
    // Whether the trigger is logging frames right now (read by the receive loop).
    std::atomic<bool> triggerLogging{false};
    // Where frames-available goes; set before the first run.
    PostMessageFn framesAvailable;
    // Milliseconds of the tick count used by the trigger's time checks.
    std::function<std::uint32_t()> tickCount;

private:
    void process(std::uint8_t* records, std::uint32_t count, FrameTimeRecord* times, FrameTimeRecord& batchTime,
                 std::uint32_t first, bool continuation);
    void buildTimeRecords(std::uint8_t* records, std::uint32_t count, FrameTimeRecord* times);
    bool analyse(const std::uint8_t* records, std::uint32_t count, const FrameTimeRecord* times);
    std::uint32_t evaluateTrigger(std::uint8_t* records, FrameTimeRecord* times, const PluginFrameResult* results,
                                  std::uint32_t count);
    bool timeEndCheck(std::uint8_t* firstRecord);
    void finishEndPhase(std::uint32_t tick);
    void insert(const std::uint8_t* records, std::uint32_t count, const FrameTimeRecord* times,
                FrameTimeRecord& batchTime, std::uint32_t first);
    void writeFrames(const std::uint8_t* records, std::uint32_t first, const FrameTimeRecord* times,
                     std::uint32_t count);
    void writeBitrateRecordsIfChanged();
    bool statisticsSnapshotDue();
    void advanceCounter(std::uint32_t n);
    std::uint32_t now() const;

    CCaptureBuffer& capture_;
    CStatisticsEngine& statistics_;
    processing::CTriggerSettings& trigger_;
    ReceptionFlags& flags_;
    PreTriggerWriter& preTrigger_;
    ReceiveRoad road_;
    TimeBase time_;
    std::uint64_t previousTimestamp_ = 0;
    std::atomic<std::uint32_t> frameCounter_{1};
    std::atomic<bool> counterReset_{false};
    bool preTriggerHandOffPending_ = false;
    std::uint32_t preTriggerSplit_ = 0;
    bool restartPending_ = false;
    bool runEnds_ = false;
    std::vector<std::uint8_t> outBuffer_;

    // Held for a whole batch, so the plug-in changes only between batches.
    std::mutex analysisLock_;
    const processing::AnalysisPlugin* analysis_ = nullptr;
    bool firstFrameAfterStart_ = false;
    bool pluginEnds_ = false;
    bool batchAnalysed_ = false;
    CPluginContext context_{};
    std::uint32_t memorySize_ = 0;  // the plug-in's private memory per frame, 0 without room for it
    std::vector<std::uint8_t> privateMemory_;  // per frame of a batch, then 132 spare bytes
    std::vector<PluginFrameResult> results_;
};

// The two trigger condition tests.
bool FrameMatch(const CMSG& record, const processing::TriggerFrameCondition& condition);
bool EventMatch(const CMSG& record, const processing::TriggerEventCondition& condition);
// Microsecond delta of two device time stamps, clamped to 0x7FFFFFFF in
// magnitude, negative when timestamp is the older one.
std::int32_t TimestampDelta(std::uint64_t timestamp, std::uint64_t previous, std::uint64_t frequency);
