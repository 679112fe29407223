// The two ways a run hands its frames to the interface, and the waits they
// share. Every wait is for an absolute deadline and checks the stop and
// pause flags under the lock they are written under, so no wake is lost
// and a stop ends any wait at once.
#include <algorithm>
#include <chrono>
#include <cstring>

#include <sys/prctl.h>

#include "replay/can_data_send_thread.h"
#include "replay/play_events.h"
#include "replay/vylan_entries.h"
#include "win/clock.h"

namespace replay {

namespace {

constexpr std::size_t kSoftwareBatch = 4094;
constexpr std::size_t kHardwareBatch = 2047;
constexpr std::uint64_t kProgressEveryUs = 100000;
constexpr std::int64_t kTicksPerUs = win::kPerformanceFrequency / 1000000;
// The last stretch before a deadline is spun rather than slept: a sleeping
// thread wakes tens of microseconds late.
constexpr std::int64_t kSpinTicks = 200 * kTicksPerUs;

std::chrono::steady_clock::time_point steadyPointOf(std::int64_t ticks)
{
    // Both clocks count CLOCK_MONOTONIC.
    return std::chrono::steady_clock::time_point(
        std::chrono::nanoseconds(ticks * (1000000000 / win::kPerformanceFrequency)));
}

template <typename Record>
void fillRecord(Record& record, const ReplayFrame& frame)
{
    // Zeroed each time: a record never keeps bytes of the frame sent before.
    std::memset(&record, 0, sizeof record);
    // The ESI flag is internal to the stored id and must not reach the driver as part of the
    // identifier.
    record.id = static_cast<std::int32_t>(frame.id & ~kIdFlagEsi);
    record.len = frame.len;
    std::memcpy(record.data, frame.data(), std::min<std::size_t>(frame.dataLength, sizeof record.data));
}

}  // namespace

// Returns true once the deadline has passed and false when a stop, or a pause if asked for, ended
// the wait. Callers that let a pause wake them must check stopping() to tell the two apart.
bool CanDataSendThread::waitUntil(std::int64_t deadline, bool wakeOnPause)
{
    std::unique_lock lock(controlLock_);
    for (;;) {
        if (stopping() || (wakeOnPause && paused_))
            return false;
        const std::int64_t now = win::QueryPerformanceCounter();
        if (now >= deadline)
            return true;
        if (deadline - now > kSpinTicks) {
            // May return early, on a notify or spuriously; the loop then checks the flags and the
            // clock again.
            controlCondition_.wait_until(lock, steadyPointOf(deadline - kSpinTicks));
            continue;
        }
        // The lock is released so that other threads can set the flags during the spin. From here
        // on a stop alone ends the wait; a pause in this last stretch is left to the caller's next
        // isPaused().
        lock.unlock();
        while (win::QueryPerformanceCounter() < deadline)
            if (stopping())
                return false;
        return true;
    }
}

bool CanDataSendThread::waitMs(std::int64_t ms, bool wakeOnPause)
{
    return waitUntil(win::QueryPerformanceCounter() + ms * 1000 * kTicksPerUs, wakeOnPause);
}

bool CanDataSendThread::waitForResume()
{
    std::unique_lock lock(controlLock_);
    controlCondition_.wait(lock, [this] { return !paused_ || stopping(); });
    return !stopping();
}

// canFd_ decides before hwSchedule_, so an FD run uses the FD buffer in both schedules. Classic
// records take no time stamp and the argument is ignored for them.
void CanDataSendThread::copyFrame(const ReplayFrame& frame, std::size_t slot, std::uint64_t timestamp)
{
    if (canFd_) {
        fillRecord(fdBuffer_[slot], frame);
        fdBuffer_[slot].timestamp = timestamp;
    } else if (hwSchedule_) {
        fillRecord(timedBuffer_[slot], frame);
        timedBuffer_[slot].timestamp = timestamp;
    } else {
        fillRecord(classicBuffer_[slot], frame);
    }
}

// Offers the records again until the driver has taken them all. Returns false if a stop ended a
// retry wait. A pause does not interrupt it, so a batch once begun is completed.
bool CanDataSendThread::sendBatch(const void* records, int count, bool timed, int retryMs, bool& errorReported)
{
    std::size_t recordSize = sizeof(CMSG);
    if (canFd_)
        recordSize = sizeof(CMSG_X);
    else if (timed)
        recordSize = sizeof(CMSG_T);
    const auto* bytes = static_cast<const std::uint8_t*>(records);
    int sent = 0;
    for (;;) {
        // Read anew for each attempt, so a handle that goes away between retries ends the batch as
        // if it had been sent.
        const VYLAN_HANDLE handle = sendHandle_;
        if (handle == VYLAN_NO_HANDLE)
            return true;
        std::int32_t taken = count - sent;
        const void* first = bytes + std::size_t(sent) * recordSize;
        VYLAN_RESULT result;
        if (canFd_)
            result = optionalVylanEntries().canSendX(handle, static_cast<const CMSG_X*>(first), &taken);
        else if (timed)
            result = canSendT(handle, static_cast<const CMSG_T*>(first), &taken);
        else
            result = canSend(handle, static_cast<const CMSG*>(first), &taken);
        // The flag belongs to the caller and outlives the batch, so one pass reports its first
        // error and then keeps retrying in silence.
        if (result != VYLAN_SUCCESS && !errorReported) {
            errorReported = true;
            report({kCanErrorEventType, 0, 0, 0});
        }
        // Clamped so that an odd count from the driver cannot move the position backwards or past
        // the end. With 100 records and 60 taken, the next attempt starts at record 60 and offers
        // 40.
        sent += std::clamp(taken, 0, count - sent);
        if (sent >= count)
            return true;
        if (!waitMs(retryMs, false))
            return false;
    }
}

// If the driver cannot be asked, the last time it gave is returned, so callers do not see the
// clock fall to zero after a good reading.
std::uint64_t CanDataSendThread::interfaceTime()
{
    std::uint64_t now = 0;
    const VYLAN_HANDLE handle = sendHandle_;
    if (handle != VYLAN_NO_HANDLE && canIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP, &now) == VYLAN_SUCCESS)
        lastInterfaceTime_ = now;
    return lastInterfaceTime_;
}

bool CanDataSendThread::runSoftwareSchedule()
{
    for (;;) {
        const bool result = sendSoftwareSchedule();
        const int limit = repeatLimit_;
        // The limit counts repetitions after the first pass, and 0 means endless. With a limit of
        // 3 and the counter starting at 0, four passes run: after the fourth, 3 > 3 fails.
        const bool again = result && repeatEnabled_ && (limit == 0 || limit > repeatCounter_);
        if (again)
            ++repeatCounter_;
        // While paused the gap is skipped, as the next pass waits for the resume before its first
        // frame. A pause during the gap cuts it short in the same way.
        if (again && !isPaused()) {
            report({kPlayEventType, 0, 1, repeatPauseMs_});
            waitMs(repeatPauseMs_, true);
        }
        if (stopping())
            return false;
        if (!again)
            return result;
    }
}

// Sends one pass, timed by the PC clock. Deadlines are computed from the start of the pass and the
// sum of delays, so lateness in one wait does not add up over the list.
bool CanDataSendThread::sendSoftwareSchedule()
{
    const PlayList& list = *playList_;
    const std::size_t n = list.size();
    if (canFd_)
        fdBuffer_.resize(kSoftwareBatch);
    else
        classicBuffer_.resize(kSoftwareBatch);
    const void* buffer = canFd_ ? static_cast<const void*>(fdBuffer_.data()) : classicBuffer_.data();

    const std::int64_t start = win::QueryPerformanceCounter();
    std::int64_t offsetUs = 0;  // moves the schedule after a resume
    std::uint64_t scheduleUs = 0;  // the current item's time: the sum of the delays so far
    std::uint64_t accumulator = 0;
    std::size_t copied = 0;
    bool errorReported = false;
    bool resumed = false;
    std::size_t cursor = 0;
    while (cursor < n) {
        if (stopping())
            return false;
        if (isPaused()) {
            if (!waitForResume())
                return false;
            resumed = true;
        }
        std::size_t count = 0;
        // Frames with delay 0 are due together with the one before and go in the same batch. The
        // first item is sent at once, whatever its own delay says.
        do {
            copyFrame(*list[cursor].frame, count++, 0);
            ++copied;
            ++cursor;
        } while (cursor < n && list[cursor].delay == 0 && count < kSoftwareBatch);
        if (!sendBatch(buffer, static_cast<int>(count), false, 1, errorReported) || stopping())
            return false;

        const std::int64_t nowUs = (win::QueryPerformanceCounter() - start) / kTicksPerUs;
        // Shifts the rest of the schedule so that the batch just sent counts as on time. If it was
        // due at 2,000,000 us and went out at 5,000,000, the offset is 3,000,000, and a next delay
        // of 10,000 is due at 5,010,000.
        if (resumed)
            offsetUs = nowUs - static_cast<std::int64_t>(scheduleUs);
        resumed = false;
        if (cursor == n)
            break;
        const std::uint64_t d = list[cursor].delay;
        accumulator += d;
        if (accumulator > kProgressEveryUs || d > kProgressEveryUs) {
            const int k = static_cast<int>(copied < n ? copied + 1 : copied);
            report({kPlayEventType, k, k, static_cast<int>(d / 1000)});
            accumulator = 0;
        }
        scheduleUs += d;
        // Shorter delays are not waited for but stay in the sum. After delays of 400, 400 and 600
        // us the first two batches go out at once, and the third waits until 1,400 us, so the
        // average rate holds.
        if (d >= 500) {
            const std::int64_t deadline = start + (static_cast<std::int64_t>(scheduleUs) + offsetUs) * kTicksPerUs;
            // A false result without a stop means a pause, which the top of the loop handles
            // before the next frame is sent.
            if (!waitUntil(deadline, true) && stopping())
                return false;
        }
    }
    // Gives the last frame time to leave the bus; the extra millisecond makes up for the division
    // rounding down.
    if (!stopping())
        waitMs(static_cast<std::int64_t>(lastFrameUs_ / 1000) + 1, false);
    return true;
}

// Hands frames over ahead of time, stamped with the interface time at which they are due. A
// frame's stamp is base + time - ref: base is the interface time given to the list position ref,
// and a pause or repetition moves both.
bool CanDataSendThread::sendHardwareSchedule()
{
    const PlayList list = *playList_;
    const std::size_t n = list.size();
    const std::uint64_t f = timestampFrequency_;
    // Leads in ticks of the interface clock: at a frequency of 1,000,000 they are 40,000 and
    // 120,000.
    const std::uint64_t lead40 = f * 40 / 1000;
    const std::uint64_t lead120 = f * 120 / 1000;
    const std::uint64_t pauseTicks = f * static_cast<std::uint64_t>(repeatPauseMs_) / 1000;
    if (canFd_)
        fdBuffer_.resize(kHardwareBatch);
    else
        timedBuffer_.resize(kHardwareBatch);
    const void* buffer = canFd_ ? static_cast<const void*>(fdBuffer_.data()) : timedBuffer_.data();

    std::uint64_t now = interfaceTime();
    std::uint64_t base = now + lead120;
    std::uint64_t ref = 0;
    std::uint64_t last = base;
    std::uint64_t accumulator = 0;
    int frames = 0;
    bool errorReported = false;
    bool resync = false;
    bool repetitionPosted = false;
    std::int64_t lastRepetitionEvent = 0;
    std::size_t cursor = 0;
    while (cursor < n) {
        // The old stamps are useless after a pause, so the frame at the cursor becomes the new
        // reference, due 120 ms from now. resync forces this even if the pause was lifted before
        // the loop came round.
        if (isPaused() || resync) {
            if (!waitForResume())
                return false;
            now = interfaceTime();
            base = now + lead120;
            ref = list[cursor].time;
            last = base;
        }
        if (stopping())
            return false;

        // A batch reaches 40 ms past the last stamp. With last at 1,000,000 and 40,000 ticks of
        // lead, stamps up to 1,040,000 go in. The first frame is taken whatever its distance, so a
        // long gap cannot stall the loop.
        const std::uint64_t limit = last + lead40;
        std::uint64_t firstTarget = 0;
        std::uint64_t delaySum = 0;
        std::uint64_t largestDelay = 0;
        std::size_t count = 0;
        do {
            const std::uint64_t target = base + list[cursor].time - ref;
            copyFrame(*list[cursor].frame, count, target);
            if (count == 0)
                firstTarget = target;
            last = target;
            delaySum += list[cursor].delay;
            largestDelay = std::max(largestDelay, list[cursor].delay);
            ++count;
            ++cursor;
        } while (cursor < n && count < kHardwareBatch && base + list[cursor].time - ref <= limit);
        if (stopping())
            return false;
        frames += static_cast<int>(count);
        accumulator += delaySum;
        if (accumulator > kProgressEveryUs || delaySum > kProgressEveryUs) {
            report({kPlayEventType, frames, frames, static_cast<int>(largestDelay / 1000)});
            accumulator = 0;
        }

        // A batch goes to the interface at most 120 ms before it is due.
        bool pause = false;
        // Without a handle neither the wait nor the send takes place, and the list is run through
        // unpaced.
        if (sendHandle_ != VYLAN_NO_HANDLE && !stopping()) {
            while (interfaceTime() + lead120 < firstTarget) {
                if (stopping())
                    return false;
                if (isPaused()) {
                    pause = true;
                    break;
                }
                waitMs(10, true);
            }
        }
        if (pause || isPaused()) {
            // The batch has not been sent yet, so its frames are taken back and stamped again
            // after the resume. This also brings the cursor below n again if it was the last
            // batch.
            frames -= static_cast<int>(count);
            cursor -= count;
            resync = true;
            continue;
        }
        if (sendHandle_ != VYLAN_NO_HANDLE && !sendBatch(buffer, static_cast<int>(count), true, 10, errorReported))
            return false;
        if (stopping())
            return false;

        const int repeatLimit = repeatLimit_;
        if (cursor == n && repeatEnabled_ && (repeatLimit == 0 || repeatLimit > repeatCounter_)) {
            ++repeatCounter_;
            now = interfaceTime();
            // The next pass starts after the last frame has ended and the pause is over. At
            // 1,000,000 ticks per second, a last stamp of 5,000,000, a 224 us frame and a 500 ms
            // pause give 5,500,225.
            const std::uint64_t next = last + lastFrameUs_ * f / 1000000 + 1 + pauseTicks;
            // A start already past, or over a second further off than the pause, is replaced by
            // 120 ms from now. Testing next < now first keeps the unsigned subtraction from
            // wrapping.
            if (next < now || (next - now) * 1000 / f > static_cast<std::uint64_t>(repeatPauseMs_) + 1000) {
                base = now + lead120;
                last = base;
            } else {
                base = next;
            }
            cursor = 0;
            ref = 0;
            frames = 0;
            const std::int64_t stamp = win::QueryPerformanceCounter();
            // Very short lists can repeat faster than events are useful, so after the first one
            // they are posted more than 1000 us apart.
            if (!repetitionPosted || stamp - lastRepetitionEvent > 1000 * kTicksPerUs) {
                report({kPlayEventType, 0, 1, repeatPauseMs_});
                repetitionPosted = true;
                lastRepetitionEvent = stamp;
            }
        }
        resync = false;
    }
    if (!stopping())
        waitMs(static_cast<std::int64_t>(lastFrameUs_ / 1000) + 160, false);
    return true;
}

}  // namespace replay
