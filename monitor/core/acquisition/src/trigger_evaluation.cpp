/*
 * Decides for each batch of captured records whether a triggered run starts, goes on or ends, and
 * which records are kept and logged. The matching functions compare one record with a start or end
 * condition; evaluateTrigger walks the batch through waiting, end phase and trailing, marks the
 * deciding records in their length byte, writes the log and then requests a restart or stops. The
 * phase flags and counters live in trigger_, so a phase may span several batches. Time limits are
 * checked once per batch, after the frame loop.
 */
#include "acquisition/frame_intake.h"
#include "acquisition/pre_trigger.h"
#include "acquisition/statistics_engine.h"
#include "processing/log_writer.h"
#include "processing/trigger_settings.h"

#include <cstring>

namespace {

constexpr std::uint8_t kMarkStart = 0x20;
constexpr std::uint8_t kMarkEnd = 0x40;
constexpr std::uint8_t kMarkTime = 0x60;
constexpr std::uint8_t kMarkNumeric = 0xA0;
constexpr std::uint8_t kPluginStart = 0x01;
constexpr std::uint8_t kPluginEnd = 0x02;

// Keeps the low five bits of the length byte and replaces the top three, so a second mark on a
// record overwrites the first: 0x08 marked with kMarkStart becomes 0x28.
void mark(std::uint8_t* record, std::uint8_t value)
{
    record[4] = std::uint8_t((record[4] & 0x1F) | value);
}

const CMSG& asCmsg(const std::uint8_t* record)
{
    return *reinterpret_cast<const CMSG*>(record);
}

bool isEvent(const CMSG& record)
{
    return (std::uint32_t(record.id) & std::uint32_t(VYLAN_EV_BASE)) != 0;
}

}  // namespace

// Id range, remote bit and length must fit before the data is looked at. With both masks active
// either one is enough: the equal mask needs all eight masked bytes to agree, the unequal mask a
// single differing one.
bool FrameMatch(const CMSG& record, const processing::TriggerFrameCondition& condition)
{
    const auto& c = condition.compiled;
    if (record.id < c.idFrom || record.id > c.idTo)
        return false;
    const std::uint8_t len = record.len & 0x1F;
    if (((len & kLenRemote) != 0) != ((c.lengthValue & kLenRemote) != 0))
        return false;
    if (c.exactLength) {
        if (len != c.lengthValue)
            return false;
    } else if ((c.maskActive || c.maskNeActive) && std::int32_t(len & kLenDlcMask) < c.minimumLength) {
        return false;
    }
    if (!c.maskActive && !c.maskNeActive)
        return true;
    const auto halfEquals = [&](const std::array<std::uint8_t, 8>& value, const std::array<std::uint8_t, 8>& mask,
                                int half) {
        for (int i = half * 4; i < half * 4 + 4; ++i)
            if ((record.data[i] & mask[std::size_t(i)]) != value[std::size_t(i)])
                return false;
        return true;
    };
    if (c.maskActive && halfEquals(c.value, c.mask, 0) && halfEquals(c.value, c.mask, 1))
        return true;
    if (c.maskNeActive && (!halfEquals(c.neValue, c.neMask, 0) || !halfEquals(c.neValue, c.neMask, 1)))
        return true;
    return false;
}

bool EventMatch(const CMSG& record, const processing::TriggerEventCondition& condition)
{
    if (!isEvent(record))
        return false;
    const std::uint8_t len = record.len & kLenDlcMask;
    switch (record.id) {
    case VYLAN_EV_BAUD_CHANGE:
        return condition.vyev_baud;
    case VYLAN_EV_CAN_ERROR_EXT: {
        if (!condition.vyev_se)
            return false;
        if (condition.anySingleError)
            return true;
        if (len < 4)
            return false;
        // The top two bits of the second data byte give an index from 0 to 3, so 0x80 selects
        // kinds[2].
        const bool kinds[4] = {condition.vyev_se_bit, condition.vyev_se_frm, condition.vyev_se_stf,
                               condition.vyev_se_oth};
        return kinds[record.data[1] >> 6];
    }
    case VYLAN_EV_CAN_ERROR: {
        if (!condition.vyev_cs)
            return false;
        if (condition.anyState)
            return true;
        if (len != 6)
            return false;
        switch (record.data[1]) {
        case 0x00:
            if (condition.vyev_cs_ok)
                return true;
            break;
        case 0x40:
            if (condition.vyev_cs_wrn)
                return true;
            break;
        case 0x80:
            if (condition.vyev_cs_pas)
                return true;
            break;
        case 0xC0:
            if (condition.vyev_cs_off)
                return true;
            break;
        default:
            break;
        }
        // Also reached when the state is known but not selected: data[1] of 0x40 with vyev_cs_wrn
        // off still matches if data[3] is 1 and vyev_cs_lst is on.
        return (record.data[3] != 0 || record.data[5] != 0) && condition.vyev_cs_lst;
    }
    default:
        return false;
    }
}

// The end phase is over: trailing follows when configured.
void FrameIntake::finishEndPhase(std::uint32_t tick)
{
    // Without trailing, no phase flag is left set, which timeEndCheck and evaluateTrigger read as
    // the end of the run.
    trigger_.endPhase = false;
    trigger_.waitingForStart = false;
    if (trigger_.hasTrailing) {
        trigger_.state = processing::kTriggerDelay;
        trigger_.trailing = true;
        trigger_.delayTick = tick;
    }
}

bool FrameIntake::timeEndCheck(std::uint8_t* firstRecord)
{
    if (!trigger_.triggerMode)
        return false;
    processing::CTriggerSettings& t = trigger_;
    // With endwostart_check the limit also applies while the start is still awaited;
    // finishEndPhase then clears waitingForStart, so a run can end without having triggered.
    if ((t.endPhase || t.endwostart_check) && t.time_check && !t.trailing) {
        const std::uint32_t tick = now();
        // Strictly greater: with a time_value of 100 the phase ends at 101 ticks.
        if (std::int64_t(tick - t.triggerTick) > t.time_value) {
            mark(firstRecord, kMarkTime);
            finishEndPhase(tick);
        }
    }
    if (t.trailing && t.timetrail_check) {
        if (std::int64_t(now() - t.delayTick) > t.timetrail_value) {
            t.trailing = false;
            mark(firstRecord, kMarkTime);
        }
    }
    return !t.waitingForStart && !t.endPhase && !t.trailing && (!t.noEndCondition || pluginEnds_);
}

std::uint32_t FrameIntake::evaluateTrigger(std::uint8_t* records, FrameTimeRecord* times,
                                           const PluginFrameResult* results, std::uint32_t count)
{
    processing::CTriggerSettings& t = trigger_;
    const std::uint32_t size = road_.recordSize;
    processing::CLogFileWriter* log = writer.load();
    bool snapshotDue = t.output.output_check && t.loggingNow && statisticsSnapshotDue();
    bool runEnds = false;
    bool restartAllowed = t.autorestart_check;

    if (t.buffer_check) {
        const std::uint32_t limit = capture_.GetCapacity();
        const std::uint32_t stored = capture_.GetCount();
        if (stored + count > limit) {
            // A capacity of 1000 with 990 stored cuts a batch of 20 to 10. An exact fit does not
            // end the run; a cut batch does, and then autorestart_check is ignored.
            count = limit > stored ? limit - stored : 0;  // never below zero
            runEnds = true;
            snapshotDue = true;
            restartAllowed = false;
        }
    }

    std::uint32_t firstLogged = 0;
    std::uint32_t evaluated = count;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* record = records + std::size_t(i) * size;
        const CMSG& frame = asCmsg(record);
        // Read before the end check, so the end frame itself is not counted: with
        // trailingFrameCounter at 2 and the end at index 5, index 7 is the last frame.
        const bool trailingBefore = t.trailing;  // trailing counts the frames after the end frame
        const std::uint8_t pluginMarks = results ? results[i].flags : 0;
        if (t.waitingForStart) {
            const bool fired = (t.start_can_check && !isEvent(frame) && FrameMatch(frame, t.startFrame)) ||
                               (isEvent(frame) && t.start_vyev && EventMatch(frame, t.startEvent)) ||
                               (pluginMarks & kPluginStart);
            if (fired) {
                if (t.hasEndConditions || pluginEnds_)
                    t.endPhase = true;
                t.waitingForStart = false;
                t.state = processing::kTriggerTriggered;
                mark(record, kMarkStart);
                triggerFired = true;
                // With endwostart_check the tick is left as it was; otherwise the time limit
                // counts from the start frame.
                if (!t.endwostart_check)
                    t.triggerTick = now();
                if (!t.loggingNow) {
                    t.loggingNow = t.output.output_check;
                    // Records of this batch that precede the start frame stay out of the log.
                    firstLogged = i;
                }
                snapshotDue = true;
                if (t.preceding_check && t.output.output_check && preTrigger_.Pending() == 0) {
                    preTriggerHandOffPending_ = true;
                    preTriggerSplit_ = i + 1;
                    if (log)
                        log->RestartSplitTimer();
                }
            }
        } else if (t.endPhase || t.endwostart_check) {
            if (!t.trailing) {
                bool hit = false;
                if ((t.end_can_check && !isEvent(frame) && FrameMatch(frame, t.endFrame)) ||
                    (isEvent(frame) && t.end_vyev && EventMatch(frame, t.endEvent)) || (pluginMarks & kPluginEnd)) {
                    mark(record, kMarkEnd);
                    hit = true;
                    snapshotDue = true;
                }
                // Counts from the frame after the start frame, which took the branch above. If
                // this frame also met the end condition, kMarkNumeric replaces kMarkEnd.
                if (t.number_check && t.endPhase && --t.endFrameCounter <= 0) {
                    mark(record, kMarkNumeric);
                    hit = true;
                    snapshotDue = true;
                }
                if (hit)
                    finishEndPhase(now());
            }
        }
        if (trailingBefore && t.trailing && t.framestrail_check) {
            if (--t.trailingFrameCounter <= 0) {
                t.trailing = false;
                mark(record, kMarkNumeric);
            }
        }
        // noEndCondition keeps a run that has no way to end from being taken as finished right
        // after its start, unless plugins can end it. Records behind this one drop out of the
        // returned count.
        if (!t.waitingForStart && !t.endPhase && !t.trailing && (!t.noEndCondition || pluginEnds_)) {
            evaluated = i + 1;
            runEnds = true;
            break;
        }
    }
    count = evaluated;

    if (t.triggerMode && count > 0 && timeEndCheck(records))
        runEnds = true;

    processing::StatisticsSnapshot snapshot;
    bool haveSnapshot = false;
    if (snapshotDue && t.output.output_check && statistics_.StatisticsAvailable() && log) {
        // Taken before the frames are written, while its record goes into the log after them.
        statistics_.GetSnapshot(&snapshot);
        haveSnapshot = true;
    }
    triggerLogging = t.loggingNow;
    if (t.loggingNow) {
        writeFrames(records, firstLogged, times, count);
        writeBitrateRecordsIfChanged();
    }
    if (haveSnapshot && logStatistics) {
        log->WriteStatisticsRecord(snapshot, false);
        if (preTriggerHandOffPending_)
            log->WriteStatisticsRecord(snapshot, true);
    }
    if (runEnds) {
        if (restartAllowed)
            restartPending_ = true;
        else
            StopLoggingFlags(false);
    }
    triggerState = t.state;
    return count;
}

// The early return gives a repeated stop no effect: a user stop after the run has ended by itself
// leaves kTriggerEnded in place.
void FrameIntake::StopLoggingFlags(bool stoppedByUser)
{
    if (!triggerActive)
        return;
    triggerActive = false;
    restartPending_ = false;
    flags_.stopRequested = true;
    trigger_.triggerMode = false;
    trigger_.instantLogging = false;
    trigger_.state = stoppedByUser ? processing::kTriggerNone : processing::kTriggerEnded;
    trigger_.loggingNow = false;
    triggerLogging = false;
    triggerState = trigger_.state;
}
