// The cyclic sender: every 1 ms tick it counts down each cyclic slot and
// sends all frames that fell due in one call. With the hardware send
// schedule it runs ahead of the interface clock instead and stamps each
// frame with the millisecond it belongs to.
#include "engine_core.h"

#include "win/clock.h"
#include "win/multimedia_timer.h"
#include "win/priority.h"
#include "win/thread_message.h"

#include <algorithm>
#include <cstring>

namespace sendengine {

namespace {

constexpr std::size_t kRecordLimit = 1000;

// Ticks beyond this many, missed while the sender could not run, are dropped
// rather than sent as one burst.
constexpr std::uint32_t kCatchUpLimit = 10;

// The event merges ticks that arrive before the sender wakes, so pendingTicks keeps their number.
// It is raised before Set, so the woken sender finds the tick counted.
void setTick(std::uint32_t, std::uint32_t, uintptr_t user, uintptr_t, uintptr_t)
{
    auto* core = reinterpret_cast<EngineCore*>(user);
    core->pendingTicks.fetch_add(1, std::memory_order_relaxed);
    core->tickEvent.Set();
}

// One pass of Run collects the frames that are due and sends them. Untimed, the pace comes from
// the timer; with timestamps each pass stands for 1 ms of schedule_, and PaceOnInterfaceClock
// keeps that near the interface clock.
class CyclicSender {
public:
    explicit CyclicSender(EngineCore& core) : core_(core)
    {
        classic_.resize(kRecordLimit);
        stamped_.resize(kRecordLimit);
        extended_.resize(kRecordLimit);
    }

    void Run()
    {
        while (core_.alive) {
            if (!core_.running) {
                Stop();
                core_.WaitState([this] { return core_.running.load(); });
                continue;
            }
            // The timeout lets the loop look at alive and running again when no tick comes. Until
            // a pass has started the timer there is nothing to wait for.
            if (timer_ && !core_.tickEvent.Wait(milliseconds(200)))
                continue;
            if (!core_.Sending())
                continue;
            if (handle_ == VYLAN_NO_HANDLE && !OpenHandle())
                continue;
            if (timed_ && !AdvanceSchedule())
                continue;
            // Missed ticks are made up in one pass, up to the limit: 3 pending count as 3, 25 as
            // 10. Without a timer a pass is one tick.
            const std::uint32_t ticks = timer_ ? std::min(core_.pendingTicks.exchange(0), kCatchUpLimit) : 1;
            const bool anyCyclic = Collect(std::max(ticks, 1u));
            Send();
            if (core_.net != net_)
                core_.CloseHandle(handle_);
            // Untimed, the timer runs at 1 ms while a cyclic slot exists and at 100 ms otherwise,
            // just to look for a new one.
            if (timed_)
                PaceOnInterfaceClock(anyCyclic);
            else
                KeepTimer(anyCyclic ? 1 : 100);
            hadCyclic_ = anyCyclic;
        }
        Stop();
    }

private:
    void Stop()
    {
        core_.CloseHandle(handle_);
        KeepTimer(0);
        // The next timed start then takes its schedule from the clock again instead of going on
        // from the old one.
        hadCyclic_ = false;
    }

    bool OpenHandle()
    {
        // The options are read only here and hold for the life of the handle, so the frames fit
        // the mode it was opened in.
        timed_ = core_.timed;
        fd_ = core_.fd;
        keepDarMark_ = core_.keepDarMark;
        net_ = core_.net;
        if (timed_) {
            ticksPerMs_ = core_.timestampFrequency / 1000;
            lead_ = 50 * ticksPerMs_;
        }
        std::uint32_t flags = fd_ ? VYLAN_MODE_FD : 0;
        if (timed_)
            flags |= VYLAN_MODE_TIMESTAMPED_TX;
        handle_ = core_.Open(net_, flags, 2047, -1, 500);
        if (handle_ == VYLAN_NO_HANDLE) {
            core_.SleepWhileRunning(milliseconds(100));
            return false;
        }
        hadCyclic_ = false;
        return true;
    }

    bool AdvanceSchedule()
    {
        // While cyclic slots exist, the schedule moves 1 ms per pass without a look at the clock,
        // which keeps the timestamps evenly spaced. After a gap it starts again 50 ms ahead of the
        // clock.
        if (hadCyclic_) {
            schedule_ += ticksPerMs_;
            return true;
        }
        if (!core_.SleepWhileRunning(milliseconds(100)))
            return false;
        std::uint64_t now = 0;
        if (!core_.ReadTimestamp(handle_, now))
            return false;
        schedule_ = now + lead_;
        return true;
    }

    // Counts every cyclic slot down by the elapsed ticks and collects the
    // frames that fell due, one per period passed.
    bool Collect(std::uint32_t ticks)
    {
        count_ = 0;
        bool anyCyclic = false;
        std::lock_guard lock(core_.cyclicLock);
        for (int i = 0; i < core_.slotCount; ++i) {
            SendSlot& slot = core_.slots[static_cast<std::size_t>(i)];
            // Cycle 0 belongs to the continuous writer and would be a zero divisor below.
            if (!slot.cyclicOn || slot.cycleMs == 0 || (IsFdFrame(slot.frame) && !fd_))
                continue;
            anyCyclic = true;
            const std::uint32_t countdown = std::max(slot.countdownMs, 1u);
            if (countdown > ticks) {
                slot.countdownMs = countdown - ticks;
                continue;
            }
            // Cycle 4, countdown 2 and 10 ticks give late 8, so three frames are due (ticks 2, 6
            // and 10) and the countdown starts again at 4.
            const std::uint32_t late = ticks - countdown;
            slot.countdownMs = slot.cycleMs - late % slot.cycleMs;
            for (std::uint32_t due = 1 + late / slot.cycleMs; due > 0 && count_ < kRecordLimit; --due)
                Append(StepAndCopy(core_, i));
        }
        return anyCyclic;
    }

    // Fills the buffer that Send picks by the same fd_ and timed_ test; the two must change
    // together. All frames of a pass carry the same schedule_.
    void Append(const CMSG_X& frame)
    {
        const std::uint8_t len = SentLength(frame.len, keepDarMark_);
        if (fd_) {
            CMSG_X& record = extended_[count_];
            record = frame;
            record.len = len;
            record.timestamp = timed_ ? schedule_ : 0;
        } else if (timed_) {
            CMSG_T& record = stamped_[count_];
            record = CMSG_T{};
            record.id = frame.id;
            record.len = len;
            std::memcpy(record.data, frame.data, sizeof record.data);
            record.timestamp = schedule_;
        } else {
            classic_[count_] = ToClassic(frame);
            classic_[count_].len = len;
        }
        ++count_;
    }

    void Send()
    {
        std::size_t sent = 0;
        while (sent < count_) {
            std::int32_t len = static_cast<std::int32_t>(count_ - sent);
            // A null entry point leaves this result in place and so counts as a failed send.
            VYLAN_RESULT result = VYLAN_NOT_IMPLEMENTED;
            if (fd_) {
                if (core_.vylan.canSendX)
                    result = core_.vylan.canSendX(handle_, &extended_[sent], &len);
            } else if (timed_) {
                if (core_.vylan.canSendT)
                    result = core_.vylan.canSendT(handle_, &stamped_[sent], &len);
            } else if (core_.vylan.canSend) {
                result = core_.vylan.canSend(handle_, &classic_[sent], &len);
            }
            // The frames not yet sent are dropped; their counters have already stepped.
            if (result != VYLAN_SUCCESS) {
                core_.SleepWhileRunning(milliseconds(5));
                return;
            }
            // Untimed classic frames go in one call; what the queue does
            // not take is not offered again.
            if (!timed_ || len <= 0 || len >= static_cast<std::int32_t>(count_ - sent))
                return;
            // len came back as the number taken: with 10 frames and 6 taken, the next call offers
            // 4 from index 6.
            sent += static_cast<std::size_t>(len);
            if (!core_.SleepWhileRunning(milliseconds(5)))
                return;
        }
    }

    void PaceOnInterfaceClock(bool anyCyclic)
    {
        if (++iteration_ % 2 == 0)
            win::Sleep(1);
        if (!anyCyclic || handle_ == VYLAN_NO_HANDLE)
            return;
        std::uint64_t now = 0;
        // At 1000 ticks per ms and a lead of 50,000, a schedule of 151,000 waits until the clock
        // reads 101,000.
        while (core_.Sending() && core_.ReadTimestamp(handle_, now) && schedule_ > now + lead_)
            core_.SleepWhileRunning(milliseconds(5));
    }

    void KeepTimer(std::uint32_t periodMs)
    {
        // Setting the timer anew in each pass would restart its period and lose pending ticks.
        if (periodMs == timerPeriod_)
            return;
        if (timer_)
            win::timeKillEvent(timer_);
        timer_ = 0;
        timerPeriod_ = 0;
        core_.pendingTicks = 0;
        if (periodMs == 0)
            return;
        timer_ = win::timeSetEvent(periodMs, 1, setTick, reinterpret_cast<uintptr_t>(&core_), win::TIME_PERIODIC);
        timerPeriod_ = timer_ ? periodMs : 0;
    }

    EngineCore& core_;
    std::vector<CMSG> classic_;
    std::vector<CMSG_T> stamped_;
    std::vector<CMSG_X> extended_;
    std::size_t count_ = 0;
    VYLAN_HANDLE handle_ = VYLAN_NO_HANDLE;
    std::uint32_t timer_ = 0;
    std::uint32_t timerPeriod_ = 0;
    bool timed_ = false;
    bool fd_ = false;
    bool keepDarMark_ = false;
    std::int32_t net_ = 0;
    std::uint64_t ticksPerMs_ = 0;
    std::uint64_t lead_ = 0;
    std::uint64_t schedule_ = 0;
    bool hadCyclic_ = false;
    unsigned iteration_ = 0;
};

}  // namespace

void RunCyclicSender(const std::shared_ptr<EngineCore>& core)
{
    win::SetThreadPriority(win::GetCurrentThreadId(), win::THREAD_PRIORITY_HIGHEST);
    CyclicSender(*core).Run();
    core->ThreadExited();
}

}  // namespace sendengine
