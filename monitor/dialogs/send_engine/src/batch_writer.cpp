// The batch writer: the batch members go out one after the other in table
// order, each after its own pause; the batch runs once on request or
// repeats, on a period timer when the batch period asks for one. With the
// hardware send schedule each frame carries the time it is due.
#include "engine_core.h"

#include "win/multimedia_timer.h"
#include "win/priority.h"
#include "win/thread_message.h"

#include <algorithm>
#include <cstring>

namespace sendengine {

namespace {

void setBatchTimer(std::uint32_t, std::uint32_t, uintptr_t user, uintptr_t, uintptr_t)
{
    reinterpret_cast<AutoEvent*>(user)->Set();
}

// Keeps the handle, timer and schedule of one worker thread. Run picks the moment of a pass, Pass
// or TimedPass walks the members with Next, and SendInPass sends each one. Apart from the core,
// the state here belongs to this thread alone and needs no lock.
class BatchWriter {
public:
    explicit BatchWriter(EngineCore& core) : core_(core) { }

    void Run()
    {
        while (core_.alive) {
            // pulse_ carries a single run through the steps below until its pass starts, since
            // Idle has already cleared the shared request.
            if (!(core_.running && core_.batchActive) && !pulse_) {
                Idle();
                if (!core_.alive)
                    break;
            }
            timed_ = core_.timed;
            fd_ = core_.fd;
            keepDarMark_ = core_.keepDarMark;
            lin_ = core_.lin;
            const std::uint32_t period = core_.effectiveBatchPeriodMs;
            // Only untimed passes wait for the timer; timed ones are spaced by their frame
            // timestamps.
            if (!timed_ && !AwaitPeriod(period))
                continue;
            if (!core_.batchActive && !pulse_)
                continue;
            // Dropping the pulse keeps a single run asked for before a stop from firing at the
            // next start.
            if (!core_.running) {
                pulse_ = false;
                continue;
            }
            if (handle_ == VYLAN_NO_HANDLE && !OpenHandle()) {
                pulse_ = false;
                core_.SleepWhileRunning(milliseconds(100));
                continue;
            }
            // Cleared before the pass, so one request gives one pass; single remembers it for the
            // wait in AfterTimedPass.
            const bool single = pulse_;
            pulse_ = false;
            const int sent = timed_ ? TimedPass(period) : Pass();
            // An untimed pass without a period has nothing else to slow the loop when no member
            // went out, so it rests 100 ms.
            if (timed_)
                AfterTimedPass(sent, single);
            else if (sent == 0 && period == 0 && core_.batchActive)
                core_.SleepWhileRunning(milliseconds(100));
        }
        core_.CloseHandle(handle_);
        KeepTimer(0);
    }

private:
    // Not sending or no repetition: wait for either, or for a single run.
    void Idle()
    {
        {
            std::lock_guard lock(core_.batchLock);
            core_.batchCursor = -1;
        }
        core_.CloseHandle(handle_);
        KeepTimer(0);
        core_.WaitState([this] { return core_.running && (core_.batchActive || core_.pulsePending); });
        if (!core_.batchActive)
            pulse_ = core_.pulsePending.exchange(false);
        core_.batchTimerEvent.Reset();
        core_.batchWakeEvent.Reset();
    }

    // The period timer paces the passes; false when sending stopped meanwhile.
    bool AwaitPeriod(std::uint32_t period)
    {
        if (period != timerPeriod_)
            KeepTimer(0);
        // The first tick would come only after a full period, so the event is set by hand and the
        // first pass starts at once.
        if (period != 0 && timer_ == 0) {
            KeepTimer(period);
            core_.batchTimerEvent.Set();
        }
        if (timer_ == 0)
            return true;
        // Slices of 100 ms let a stop be noticed even when the period is long.
        while (!core_.batchTimerEvent.Wait(milliseconds(100)))
            if (!core_.Sending())
                return false;
        return core_.Sending();
    }

    void KeepTimer(std::uint32_t periodMs)
    {
        if (timer_)
            win::timeKillEvent(timer_);
        timer_ = 0;
        timerPeriod_ = 0;
        if (periodMs == 0)
            return;
        timer_ = win::timeSetEvent(periodMs, 1, setBatchTimer, reinterpret_cast<uintptr_t>(&core_.batchTimerEvent),
                                   win::TIME_PERIODIC);
        timerPeriod_ = timer_ ? periodMs : 0;
    }

    bool OpenHandle()
    {
        net_ = core_.net;
        std::uint32_t flags = lin_ ? VYLAN_MODE_LIN : 0;
        if (fd_)
            flags |= VYLAN_MODE_FD;
        if (timed_)
            flags |= VYLAN_MODE_TIMESTAMPED_TX;
        handle_ = core_.Open(net_, flags, 2047, -1, 500);
        if (handle_ == VYLAN_NO_HANDLE)
            return false;
        if (timed_) {
            const std::uint64_t frequency = core_.timestampFrequency;
            // At 1,000,000 ticks per second this gives 1000 ticks per ms, a lead of 50,000 (50 ms)
            // and a smallest gap of 50 (50 microseconds).
            ticksPerMs_ = frequency / 1000;
            lead_ = 50 * ticksPerMs_;
            minGap_ = frequency / 1000000 * 50;
            std::uint64_t now = 0;
            core_.ReadTimestamp(handle_, now);
            batchStart_ = schedule_ = now + lead_;
            firstPass_ = true;
        }
        return true;
    }

    // The next batch member after the cursor, counted and copied; false at
    // the end of the table, which ends the pass.
    bool Next(CMSG_X& frame, std::uint32_t& pauseMs)
    {
        std::lock_guard lock(core_.batchLock);
        int i = core_.batchCursor + 1;
        for (; i < core_.slotCount; ++i) {
            const SendSlot& slot = core_.slots[static_cast<std::size_t>(i)];
            // FD frames need a handle opened for FD, and on LIN a member counts only when its
            // length byte is exactly VYLAN_LEN_RTR.
            if (!slot.batchOn || (IsFdFrame(slot.frame) && !fd_) || (lin_ && slot.frame.len != VYLAN_LEN_RTR))
                continue;
            break;
        }
        if (i >= core_.slotCount) {
            core_.batchCursor = -1;
            return false;
        }
        // The cursor moves before the send, so a frame that fails is not tried again in this pass,
        // and a pass broken off by a net change resumes with the following member.
        core_.batchCursor = i;
        frame = StepAndCopy(core_, i);
        frame.len = SentLength(frame.len, keepDarMark_);
        pauseMs = core_.slots[static_cast<std::size_t>(i)].cycleMs;
        return true;
    }

    // LIN and timed frames go through the canSend calls, the others through the canWrite calls. A
    // null entry point counts as a failed send.
    bool SendOne(CMSG_X& frame)
    {
        std::int32_t len = 1;
        if (lin_ || timed_) {
            if (fd_)
                return core_.vylan.canSendX && core_.vylan.canSendX(handle_, &frame, &len) == VYLAN_SUCCESS;
            CMSG_T stamped{};
            stamped.id = frame.id;
            stamped.len = frame.len;
            std::memcpy(stamped.data, frame.data, sizeof stamped.data);
            stamped.timestamp = timed_ ? frame.timestamp : 0;
            return core_.vylan.canSendT && core_.vylan.canSendT(handle_, &stamped, &len) == VYLAN_SUCCESS;
        }
        frame.timestamp = 0;
        if (fd_)
            return core_.vylan.canWriteX && core_.vylan.canWriteX(handle_, &frame, &len, nullptr) == VYLAN_SUCCESS;
        const CMSG classic = ToClassic(frame);
        return core_.vylan.canWrite && core_.vylan.canWrite(handle_, &classic, &len, nullptr) == VYLAN_SUCCESS;
    }

    // Sends one frame of a pass, counting it in sent once it went out; false
    // when the pass ends: sending stopped, or the net changed (the handle is
    // closed then).
    bool SendInPass(CMSG_X& frame, int& sent)
    {
        if (!core_.Sending())
            return false;
        if (SendOne(frame))
            ++sent;
        else
            core_.SleepWhileRunning(milliseconds(100));
        // The handle belongs to the old net; once it is closed, Run opens one on the new net.
        if (core_.net != net_) {
            core_.CloseHandle(handle_);
            return false;
        }
        return true;
    }

    // Each pause comes before its own frame, so a pass with pauses 10 and 20 sends after 10 ms and
    // 30 ms, plus the time the writes take.
    int Pass()
    {
        int sent = 0;
        CMSG_X frame{};
        std::uint32_t pause = 0;
        while (core_.Sending() && Next(frame, pause)) {
            if (lin_)
                pause = std::max(pause, core_.linSpacingMs.load());
            if (pause > 100)
                core_.batchWakeEvent.Wait(milliseconds(pause));
            else if (pause > 0)
                core_.SleepWhileRunning(milliseconds(pause));
            if (!SendInPass(frame, sent))
                break;
        }
        return sent;
    }

    // Sleeps in steps until the interface clock reaches target; ends early
    // when sending stops or the clock cannot be read.
    void WaitForClock(std::uint64_t target, milliseconds step)
    {
        std::uint64_t now = 0;
        while (core_.Sending() && core_.ReadTimestamp(handle_, now) && now < target)
            core_.SleepWhileRunning(step);
    }

    // The next start is counted from the last start, not from the end of the pass, so the period
    // does not drift. At 1000 ticks per ms, a gap of 50 and a period of 100, a start at 50,000
    // gives 150,000; if the last frame was due at 180,000, the pass starts at 180,050 instead.
    int TimedPass(std::uint32_t period)
    {
        if (!firstPass_) {
            batchStart_ += period * ticksPerMs_;
            if (batchStart_ <= schedule_)
                batchStart_ = schedule_ + minGap_;
            // A start already in the past moves to just after the clock, otherwise the frames
            // would carry stale timestamps.
            std::uint64_t now = 0;
            if (core_.ReadTimestamp(handle_, now) && batchStart_ <= now)
                batchStart_ = now + minGap_;
            schedule_ = batchStart_;
        }
        firstPass_ = false;
        int sent = 0;
        CMSG_X frame{};
        std::uint32_t pause = 0;
        while (core_.Sending() && Next(frame, pause)) {
            // From 150,000, pauses of 10, 0 and 5 ms give 160,000, 160,050 and 165,050: the gap
            // keeps frames without a pause apart.
            schedule_ += pause * ticksPerMs_ + (pause == 0 ? minGap_ : 0);
            frame.timestamp = schedule_;
            // At most the lead ahead of the interface clock.
            WaitForClock(schedule_ > lead_ ? schedule_ - lead_ : 0, milliseconds(5));
            if (!SendInPass(frame, sent))
                break;
        }
        return sent;
    }

    void AfterTimedPass(int sent, bool single)
    {
        // SendInPass closed the handle on a net change, so there is no clock left to wait on.
        if (handle_ == VYLAN_NO_HANDLE)
            return;
        if (sent == 0 && core_.batchActive) {
            // Timed passes have no timer, so an empty one moves the schedule on by 100 ms and
            // waits for it; otherwise the loop would spin.
            schedule_ += 100 * ticksPerMs_;
            WaitForClock(schedule_, milliseconds(100));
        } else if (single && sent > 0) {
            // The scheduled frames go out before the handle closes.
            WaitForClock(schedule_ + 300 * ticksPerMs_, milliseconds(20));
        }
    }

    EngineCore& core_;
    VYLAN_HANDLE handle_ = VYLAN_NO_HANDLE;
    std::uint32_t timer_ = 0;
    std::uint32_t timerPeriod_ = 0;
    bool pulse_ = false;
    bool timed_ = false;
    bool fd_ = false;
    bool keepDarMark_ = false;
    bool lin_ = false;
    std::int32_t net_ = 0;
    std::uint64_t ticksPerMs_ = 0;
    std::uint64_t lead_ = 0;
    std::uint64_t minGap_ = 0;
    std::uint64_t batchStart_ = 0;
    std::uint64_t schedule_ = 0;
    bool firstPass_ = true;
};

}  // namespace

void RunBatchWriter(const std::shared_ptr<EngineCore>& core)
{
    win::SetThreadPriority(win::GetCurrentThreadId(), win::THREAD_PRIORITY_ABOVE_NORMAL);
    BatchWriter(*core).Run();
    // Run has closed the handle and killed the timer by now, so a counted exit means both are
    // done.
    core->ThreadExited();
}

}  // namespace sendengine
