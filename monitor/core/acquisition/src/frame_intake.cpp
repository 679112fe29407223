/*
 * Takes each batch of raw driver records from the receive thread to its destinations: time
 * records, plug-in analysis, frame counters, trigger, log file and capture buffer.
 * ProcessReceivedFrames holds analysisLock_ for the whole batch, and process does the work,
 * calling itself for the rest when the trigger splits a batch. BeginRun has to set the record
 * layout and time base before the first batch, and SetAnalysis exchanges the plug-in between
 * batches. Two timing modes run through all of it: with hardware timestamps each frame has its own
 * time record, otherwise the batch shares the time in the first one.
 */
#include "acquisition/frame_intake.h"

#include "acquisition/pre_trigger.h"
#include "acquisition/statistics_engine.h"
#include "core/capture_lock.h"
#include "processing/log_writer.h"
#include "processing/trigger_settings.h"
#include "win/clock.h"

#include <chrono>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kOutputBufferBytes = 980000;
constexpr std::size_t kLenOffset = 4;
constexpr std::uint8_t kLenFd = 0x80;
constexpr std::uint8_t kLenBit4 = 0x10;
constexpr std::uint8_t kLenInteraction = 0x20;
constexpr std::uint16_t kTimeInteraction = 0x4000;
constexpr std::size_t kPrivateMemorySpare = 132;
constexpr std::uint8_t kResultStart = 0x01;
constexpr std::uint8_t kResultEnd = 0x02;

std::uint64_t recordTimestamp(const std::uint8_t* record, std::int32_t format)
{
    std::uint64_t timestamp = 0;
    // Copied bytewise because a record inside the byte buffer need not be aligned for a 64-bit
    // read; the offset depends on the record format.
    std::memcpy(&timestamp,
                record + (format == kRecordCmsgX ? offsetof(CMSG_X, timestamp) : offsetof(CMSG_T, timestamp)),
                sizeof timestamp);
    return timestamp;
}

std::uint32_t nextNumber(std::uint32_t number)
{
    // Number 0 is left out, so 0xFFFFFFFF is followed by 1. advanceCounter keeps the same rule for
    // whole batches.
    return number == 0xFFFFFFFF ? 1 : number + 1;
}

}  // namespace

// Signed distance in microseconds: 2500 ticks at 10 MHz give 250, or -250 if the timestamp is the
// older one. The result is limited to kDeltaLimit in both directions, and a frequency of 0 gives
// 0.
std::int32_t TimestampDelta(std::uint64_t timestamp, std::uint64_t previous, std::uint64_t frequency)
{
    const bool older = timestamp < previous;
    const std::uint64_t ticks = older ? previous - timestamp : timestamp - previous;
    // In 128 bits, so that a long gap clamps instead of wrapping.
    const unsigned __int128 microseconds = frequency ? (unsigned __int128)ticks * 1000000u / frequency : 0;
    const std::int32_t delta = microseconds > unsigned(kDeltaLimit) ? kDeltaLimit : std::int32_t(microseconds);
    return older ? -delta : delta;
}

FrameIntake::FrameIntake(CCaptureBuffer& capture, CStatisticsEngine& statistics, processing::CTriggerSettings& trigger,
                         ReceptionFlags& flags, PreTriggerWriter& preTrigger)
    : capture_(capture), statistics_(statistics), trigger_(trigger), flags_(flags), preTrigger_(preTrigger),
      outBuffer_(kOutputBufferBytes)
{ }

FrameIntake::~FrameIntake() = default;

std::uint32_t FrameIntake::now() const
{
    return tickCount ? tickCount() : win::GetTickCount();
}

void FrameIntake::SetAnalysis(const processing::AnalysisPlugin* plugin, bool endEveryFrame)
{
    // Waits for a batch in progress, so after the return no batch uses the former plug-in or its
    // buffers. The plug-in object is kept by pointer and must live until the next SetAnalysis.
    std::lock_guard lock(analysisLock_);
    analysis_ = plugin && plugin->analyzePresent ? plugin : nullptr;
    pluginEnds_ = analysis_ && endEveryFrame;
    firstFrameAfterStart_ = true;
    memorySize_ = 0;
    if (!analysis_) {
        privateMemory_ = {};
        results_ = {};
        return;
    }
    // Without room for the results there is no analysis at all, and reception goes on as if no
    // plug-in were set.
    try {
        results_.assign(kReceiveBatch, PluginFrameResult{});
    } catch (const std::bad_alloc&) {
        analysis_ = nullptr;
        pluginEnds_ = false;
        return;
    }
    // Without room for the memory the plug-in analyses without any.
    memorySize_ = plugin->privateMemorySize;
    try {
        privateMemory_.assign(std::size_t{kReceiveBatch} * memorySize_ + kPrivateMemorySpare, 0);
    } catch (const std::bad_alloc&) {
        memorySize_ = 0;
    }
    context_ = CPluginContext{};
    context_.size = sizeof context_;
    context_.contextValue = plugin->contextValue;
}

// Takes no lock, so it belongs before the start of the receive thread. Dropping the two pending
// marks keeps a hand-off or restart left from the last run from acting on the first batch of this
// one.
void FrameIntake::BeginRun(const ReceiveRoad& road, const TimeBase& timeBase)
{
    road_ = road;
    time_ = timeBase;
    previousTimestamp_ = timeBase.startTimestamp;
    preTriggerHandOffPending_ = false;
    restartPending_ = false;
}

// Adds the distance from the time base to the wall clock of the start. With a base of
// 1700000000000000 microseconds and 1234567 ticks at 1 MHz, the result is 1700000001 seconds, 234
// milliseconds and 567 microseconds. If the road has neither high resolution nor a frequency, each
// timestamp yields the base itself.
std::uint32_t FrameIntake::TimestampToAbsTime(std::uint64_t timestamp, processing::LogTimeStamp* out) const
{
    std::uint64_t microseconds = 0;
    if (road_.highResolutionTimestamps)
        microseconds = std::uint64_t(
            std::int64_t(double(std::int64_t(timestamp - time_.timestampBase)) / road_.ticksPerMicrosecond));
    else if (road_.timestampFrequency)
        microseconds = (timestamp - time_.timestampBase) * 1000000u / road_.timestampFrequency;
    const std::uint64_t absolute = microseconds + time_.baseMicroseconds;
    if (out) {
        out->seconds = std::uint32_t(absolute / 1000000u);
        out->milliseconds = std::uint16_t((absolute / 1000u) % 1000u);
        out->microseconds = std::uint16_t(absolute % 1000u);
        out->flags = kTimeHardware;
    }
    return std::uint32_t(absolute / 1000000u);
}

// Fills times and also rewrites the records: the mode bits of the length byte move into the flags
// and are then cleared. It must therefore run once per batch; a second pass would take CAN FD
// frames for classic ones.
void FrameIntake::buildTimeRecords(std::uint8_t* records, std::uint32_t count, FrameTimeRecord* times)
{
    const std::uint32_t size = road_.recordSize;
    // A reset request from ClearFrames takes effect here, at the start of a batch, so numbers do
    // not jump back inside one.
    if (counterReset_.exchange(false))
        frameCounter_ = 1;
    if (road_.hwTimestampsInUse) {
        std::uint32_t number = frameCounter_;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t timestamp = recordTimestamp(records + std::size_t(i) * size, road_.recordFormat);
            FrameTimeRecord& time = times[i];
            processing::LogTimeStamp absolute;
            TimestampToAbsTime(timestamp, &absolute);
            time.seconds = std::int32_t(absolute.seconds);
            time.milliseconds = absolute.milliseconds;
            time.microseconds = absolute.microseconds;
            time.reserved = 0;
            time.delta = TimestampDelta(timestamp, previousTimestamp_, road_.timestampFrequency);
            time.frameNumber = number;
            number = nextNumber(number);
            previousTimestamp_ = timestamp;
        }
        frameCounter_ = number;
    } else {
        // One time for the whole batch, written to times[0]. The delta here counts milliseconds,
        // while the hardware path gives microseconds. frameCounter_ stays put and moves on in
        // insert, once the frames are stored.
        const std::int64_t counter = win::QueryPerformanceCounter();
        const auto milliseconds =
            std::int32_t((counter - time_.softwareClockReference) * 1000 / time_.softwareClockFrequency);
        const auto wall =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        FrameTimeRecord& time = times[0];
        time.seconds = std::int32_t(wall / 1000);
        time.milliseconds = std::uint16_t(wall % 1000);
        time.microseconds = 0;
        time.reserved = 0;
        time.delta = milliseconds - time_.lastBatchMilliseconds;
        time_.lastBatchMilliseconds = milliseconds;
        time.frameNumber = frameCounter_;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* record = records + std::size_t(i) * size;
        std::uint8_t& len = record[kLenOffset];
        std::uint16_t flags = road_.hwTimestampsInUse ? kTimeHardware : 0;
        if (len & kLenInteraction)
            flags |= kTimeInteraction;
        // For example, length byte 0x9D is a CAN FD frame with bit 4 set: the flags get
        // kTimeFdNoBitrateSwitch and the data length for code 13, which is 32 bytes, and the
        // stored byte ends as 0x0D. In a classic frame bit 4 stays in the byte, and a remote frame
        // gets no data length.
        if (len & kLenFd) {
            flags |= kTimeFd;
            if (len & kLenBit4) {
                len &= std::uint8_t(~kLenBit4);
                flags |= kTimeFdNoBitrateSwitch;
            }
            if (record[7] == 0xFF)
                flags |= kTimeFdLastReservedFF;
            flags |= processing::canFdDataLength(len & kLenDlcMask);
        } else if (!(len & kLenRemote)) {
            flags |= len & kLenDlcMask;
        }
        times[i].flags = flags;
        // Byte 7 is cleared after the 0xFF test above has read it; the other order would lose that
        // mark.
        record[6] = record[7] = 0;
        len &= 0x1F;
    }
}

// The plug-in sees a copy of each frame in the 72-byte layout, so nothing it
// writes reaches the stored frame; its marks and results go to results_.
bool FrameIntake::analyse(const std::uint8_t* records, std::uint32_t count, const FrameTimeRecord* times)
{
    const processing::AnalysisPlugin* plugin = analysis_;
    if (!plugin)
        return false;
    const std::uint32_t size = road_.recordSize;
    const std::uint32_t memorySize = memorySize_;
    const std::uint32_t dataBytes = RecordDataCapacity(road_.recordFormat);
    const bool staticView = capture_.IsStaticView();
    const std::uint32_t batchFlags =
        LUMORA_CONTEXT_CELLS | (staticView ? LUMORA_CONTEXT_STATIC_VIEW : LUMORA_CONTEXT_SCROLLING_VIEW);
    CapturedFrame frame{};
    FrameTimeRecord time{};
    std::uint32_t number = times[0].frameNumber;
    for (std::uint32_t i = 0; i < count; ++i) {
        PluginFrameResult& result = results_[i];
        // results_ is reused from batch to batch, so each entry is reset before a frame can be
        // skipped; otherwise a skipped frame would show the marks of an earlier one.
        result = PluginFrameResult{};
        const std::uint16_t flags = times[i].flags;
        if (road_.hwTimestampsInUse) {
            time = times[i];
        } else {
            // Each frame gets the batch time with its own flags and a consecutive number. Frames
            // after the first get delta 0, as they came in the same batch.
            time = times[0];
            time.flags = flags;
            time.frameNumber = number;
            if (i > 0)
                time.delta = 0;
            number = nextNumber(number);
        }
        std::uint8_t* memory = memorySize ? privateMemory_.data() + std::size_t(i) * memorySize : nullptr;
        if (memory)
            std::memset(memory, 0, memorySize);
        const bool canFd = (flags & kTimeFd) != 0;
        // The frame is still stored and logged, with an empty result and zeroed private memory.
        if (canFd && !plugin->HandlesCanFd())
            continue;
        const std::uint8_t* record = records + std::size_t(i) * size;
        // Copies of a fixed size: a copy of a size known only at run time costs more than the rest.
        if (dataBytes == 8)
            std::memcpy(&frame, record, offsetof(CapturedFrame, data) + 8);
        else
            std::memcpy(&frame, record, sizeof frame);
        frame.len = processing::PluginLenByte(frame.len, canFd);
        frame.attributes = 0;
        frame.reserved = 0;
        // The context is handed over writable, so its fields are set afresh for each call.
        context_.size = sizeof context_;
        context_.contextValue = plugin->contextValue;
        context_.flags = (firstFrameAfterStart_ ? batchFlags | LUMORA_CONTEXT_FIRST_FRAME : batchFlags) &
                         ~processing::kClearedBeforeAnalyze;
        context_.frame = &frame;
        context_.timeRecord = &time;
        context_.privateMemory = memory;
        context_.privateMemorySize = memorySize;
        context_.result1 = 0;
        context_.result2 = 0;
        plugin->entries.analyze(&context_);
        // Cleared after a call, not per frame: a leading CAN FD frame the plug-in cannot handle
        // does not use up the first-frame mark.
        firstFrameAfterStart_ = false;
        if (context_.flags & LUMORA_CONTEXT_TRIGGER_START)
            result.flags |= kResultStart;
        if (context_.flags & LUMORA_CONTEXT_TRIGGER_END)
            result.flags |= kResultEnd;
        if (staticView) {
            result.value1 = context_.result1;
            result.value2 = context_.result2;
        }
    }
    return true;
}

void FrameIntake::ProcessReceivedFrames(std::uint8_t* records, std::uint32_t count, FrameTimeRecord* times)
{
    std::lock_guard lock(analysisLock_);
    // times needs room for at least one record even when count is 0, because the software clock
    // path fills times[0] regardless.
    process(records, count, times, times[0], 0, false);
}

// records and times already point at the part to handle, while first is that part's position in
// the whole batch, needed to find its entries in results_ and privateMemory_. The caller holds
// analysisLock_; it is not taken here because the function calls itself.
void FrameIntake::process(std::uint8_t* records, std::uint32_t count, FrameTimeRecord* times,
                          FrameTimeRecord& batchTime, std::uint32_t first, bool continuation)
{
    const std::uint32_t size = road_.recordSize;
    // The rest of a split batch already has its time records, analysis and counts; repeating them
    // would count frames twice and misread the altered length bytes.
    if (!continuation) {
        buildTimeRecords(records, count, times);
        batchAnalysed_ = analyse(records, count, times);
        statistics_.CountFrames(size, records, count, false, times);
    }
    std::uint32_t processed = count;
    if (triggerActive)
        processed = evaluateTrigger(records, times, batchAnalysed_ ? results_.data() + first : nullptr, count);
    if (fileLoggingActive) {
        if (processing::CLogFileWriter* log = writer.load()) {
            writeFrames(records, 0, times, processed);
            processing::StatisticsSnapshot snapshot;
            // The due check stands first on purpose of order: it can take the changed flag even
            // while logStatistics is off.
            if (statisticsSnapshotDue() && logStatistics) {
                statistics_.GetSnapshot(&snapshot);
                log->WriteStatisticsRecord(snapshot, false);
            }
            writeBitrateRecordsIfChanged();
        }
    }

    std::uint32_t done = 0;
    {
        std::unique_lock lock(g_captureLock);
        // The frames up to the split have to be in the capture buffer before HandOff runs. The
        // lock is released around that call and taken again for the remaining frames, with done
        // marking where they begin.
        if (preTriggerHandOffPending_) {
            preTriggerHandOffPending_ = false;
            insert(records, preTriggerSplit_, times, batchTime, first);
            done = preTriggerSplit_;
            lock.unlock();
            preTrigger_.HandOff(writer.load(), road_.fdRecordsInUse);
            lock.lock();
        }
        insert(records + std::size_t(done) * size, processed - done, times + (road_.hwTimestampsInUse ? done : 0),
               batchTime, first + done);
        if (framesAvailable)
            capture_.PostFramesAvailable(framesAvailable);
    }

    // Rearming waits until this part has been logged and stored, so its frames still belong to the
    // finished log. Clearing the buffer keeps them from counting as preceding frames of the next
    // one; with frames still pending, both the clearing and the logging marks are left alone.
    if (restartPending_) {
        restartPending_ = false;
        trigger_.Rearm();
        triggerState = trigger_.state;
        if (preTrigger_.Pending() == 0) {
            preTrigger_.ResetIfWritten();
            trigger_.loggingNow = false;
            triggerLogging = false;
            if (trigger_.preceding_check && trigger_.output.output_check) {
                std::lock_guard lock(g_captureLock);
                capture_.Clear();
            }
        }
    }
    if (processed < count)
        process(records + std::size_t(processed) * size, count - processed,
                road_.hwTimestampsInUse ? times + processed : times, batchTime, first + processed, true);
}

// Frames of the batch into the capture buffer; g_captureLock is held.
void FrameIntake::insert(const std::uint8_t* records, std::uint32_t count, const FrameTimeRecord* times,
                         FrameTimeRecord& batchTime, std::uint32_t first)
{
    // Happens when the split lies at the start of the part or takes all of it.
    if (count == 0)
        return;
    // Indexed by the position in the whole batch: with first 40 and 16 bytes per frame, the memory
    // starts at byte 640. An unanalysed batch passes null for both.
    const std::uint32_t memorySize = batchAnalysed_ ? memorySize_ : 0;
    const std::uint8_t* memory = memorySize ? privateMemory_.data() + std::size_t(first) * memorySize : nullptr;
    const PluginFrameResult* results = batchAnalysed_ ? results_.data() + first : nullptr;
    if (road_.hwTimestampsInUse) {
        capture_.InsertFramesEx(road_.recordFormat, road_.recordSize, records, times, memory, results, count);
    } else {
        capture_.InsertFrames(reinterpret_cast<const CMSG*>(records), batchTime, times, memory, results, count);
        advanceCounter(count);
    }
}

// Frame numbers skip 0 when they run over.
void FrameIntake::advanceCounter(std::uint32_t n)
{
    // The sign bit going from set to clear shows that the counter ran over. From 0xFFFFFFFE, three
    // frames take 0xFFFFFFFE, 0xFFFFFFFF and 1, so the sum of 1 is raised to 2.
    const std::uint32_t counter = frameCounter_;
    const std::uint32_t next = counter + n;
    frameCounter_ = (std::int32_t(counter) < 0 && std::int32_t(next) >= 0) ? next + 1 : next;
}

void FrameIntake::writeFrames(const std::uint8_t* records, std::uint32_t first, const FrameTimeRecord* times,
                              std::uint32_t count)
{
    // The pointer is loaded once, so the check and the call below see the same writer.
    processing::CLogFileWriter* log = writer.load();
    if (!log || count <= first)
        return;
    const auto mode =
        road_.hwTimestampsInUse ? processing::FrameRecordMode::OwnTime : processing::FrameRecordMode::SharedTime;
    log->WriteFrames(records, mode, road_.recordSize, outBuffer_.data(), outBuffer_.size(), first, times, count - first,
                     false);
}

bool FrameIntake::statisticsSnapshotDue()
{
    processing::CLogFileWriter* log = writer.load();
    if (!log)
        return false;
    if (statistics_.StatisticsAvailable() && road_.hwTimestampsAvailable) {
        processing::StatisticsSnapshot snapshot;
        statistics_.GetSnapshot(&snapshot);
        // With a last logged value of 100, a poll at 110 is due and one at 109 is not. In that
        // case the changed flag decides, and asking for it also takes it.
        if (snapshot.lastPollTime >= log->LastStatisticsValue() + 10)
            return true;
    }
    return statistics_.TakeChangedFlag();
}

void FrameIntake::writeBitrateRecordsIfChanged()
{
    processing::CLogFileWriter* log = writer.load();
    // The writer is tested first, so without one the change stays marked for a later log. Once
    // taken, the change is used up even if the details turn out unusable; a valid field of 0 is
    // what lets the records be written.
    if (!log || !statistics_.TakeBitrateChangedForIntake())
        return;
    const BitrateDetails details = statistics_.Details();
    if (details.valid != 0)
        return;
    const BitrateSettingRecord setting = statistics_.BitrateSetting();
    log->WriteBitrateRecords(&details, &setting, statistics_.RetransmissionOptions(), std::string(), false);
}
