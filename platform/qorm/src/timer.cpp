/*
 * Runs timer callbacks one at a time on a single detached thread, started by the first timer
 * created. Every timer has a record in a map, and the armed ones also stand in a set ordered by
 * due time, whose first entry tells the thread how long to sleep. The lock is dropped around each
 * callback, so a callback may call back into the timer functions. A deleting thread uses the
 * identifier of the running timer and the mutex its callback is blocked on to decide whether to
 * wait.
 */
#include "timer_thread.h"

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, like qormTimeGet

uint64_t nowNs()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

// Compares before adding, as the sum itself could wrap: with a 5 below the maximum and b = 10, the
// result is the maximum instead of 4.
uint64_t saturatingAdd(uint64_t a, uint64_t b)
{
    return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b;
}

// Set once by the service's thread, so code can tell that it was called from inside a callback.
thread_local bool tlsOnTimerThread = false;

struct TimerRecord {
    QormTimerCallback callback;
    void* argument;
    // Also the key of the timer's entry in queue_, so the two change together, in arm and disarm.
    uint64_t due = 0;  // 0: disarmed
    uint64_t interval = 0;
    bool deleted = false;  // waits for its running callback to return
};

// One thread runs every due callback in turn. Everything below is guarded by
// `lock_`, which is never held while a callback runs.
class TimerService {
public:
    static TimerService& instance()
    {
        // Never destroyed: the thread may still run while the process exits.
        static TimerService* service = new TimerService;
        return *service;
    }

    QormTimer create(QormTimerCallback callback, void* argument)
    {
        std::lock_guard guard(lock_);
        startThreadOnce();
        QormTimer id = nextFreeId();
        timers_.emplace(id, TimerRecord{callback, argument});
        return id;
    }

    int32_t set(QormTimer id, const QormTimerSpec& timing, QormTimerSpec* previous)
    {
        std::lock_guard guard(lock_);
        TimerRecord* timer = find(id);
        if (!timer)
            return fail(EINVAL);
        const uint64_t now = nowNs();
        // Has to be read before disarm clears the due time. A timer already overdue reports 0
        // left.
        if (previous)
            *previous = {timer->due > now ? timer->due - now : 0, timer->interval};
        disarm(id, *timer);
        if (timing.firstExpiry == 0 && timing.reloadInterval == 0)
            return 0;
        timer->interval = timing.reloadInterval;
        // A first expiry of 0 with an interval of 5 ms is due at once and then every 5 ms.
        arm(id, *timer, saturatingAdd(now, timing.firstExpiry));
        return 0;
    }

    int32_t remove(QormTimer id)
    {
        std::unique_lock guard(lock_);
        TimerRecord* timer = find(id);
        if (!timer)
            return fail(EINVAL);
        disarm(id, *timer);
        if (running_ != id) {
            timers_.erase(id);
            return 0;
        }
        // Keeping the record also keeps nextFreeId from giving the identifier to a new timer while
        // the old callback runs.
        timer->deleted = true;  // the timer thread erases it after the callback
        // Here the callback is deleting its own timer and would be waiting for itself.
        if (tlsOnTimerThread)
            return 0;
        const auto self = std::this_thread::get_id();
        // The wait gives up lock_, which runCallback needs to report the end of the callback.
        callbackDone_.wait(guard,
                           [&] { return running_ != id || (callbackWaitsFor_ && callbackWaitsFor_->heldBy(self)); });
        return 0;
    }

    void callbackWaitsFor(const qorm::MutexState* mutex)
    {
        {
            std::lock_guard guard(lock_);
            callbackWaitsFor_ = mutex;
        }
        // Makes a waiting remove test again whether its own thread holds the mutex in question.
        callbackDone_.notify_all();
    }

    static int32_t fail(int error)
    {
        errno = error;
        return -1;
    }

private:
    TimerRecord* find(QormTimer id)
    {
        auto it = timers_.find(id);
        // A deleted timer counts as absent although its record is still there, so its callback
        // cannot arm it again.
        return it == timers_.end() || it->second.deleted ? nullptr : &it->second;
    }

    QormTimer nextFreeId()
    {
        do {
            // Identifiers start at 1 and return to 1 after the maximum, so the increment never
            // overflows and QORM_NO_TIMER is not handed out.
            lastId_ = lastId_ == std::numeric_limits<QormTimer>::max() ? 1 : lastId_ + 1;
        } while (timers_.count(lastId_) != 0);
        return lastId_;
    }

    // The timer must be disarmed first, or its old entry would stay in queue_. The thread is woken
    // only for a new earliest time; otherwise it wakes early enough anyway.
    void arm(QormTimer id, TimerRecord& timer, uint64_t due)
    {
        timer.due = due == 0 ? 1 : due;
        const bool earliest = queue_.empty() || timer.due < queue_.begin()->first;
        queue_.emplace(timer.due, id);
        if (earliest)
            wake_.notify_one();
    }

    void disarm(QormTimer id, TimerRecord& timer)
    {
        // The entry is found by its due time, so it is erased before that is reset. The thread
        // needs no wake-up: at worst it wakes at the old time, finds nothing due and sleeps again.
        if (timer.due != 0)
            queue_.erase({timer.due, id});
        timer.due = 0;
    }

    void startThreadOnce()
    {
        if (started_)
            return;
        std::thread([this] { run(); }).detach();
        started_ = true;
    }

    void run()
    {
        tlsOnTimerThread = true;
        pthread_setname_np(pthread_self(), "qormTimer");
        std::unique_lock guard(lock_);
        for (;;) {
            if (queue_.empty()) {
                wake_.wait(guard);
                continue;
            }
            // Copied, not referenced, because disarm erases this entry while both values are still
            // needed.
            const auto [due, id] = *queue_.begin();
            const uint64_t now = nowNs();
            if (due > now) {
                wake_.wait_for(guard, std::chrono::nanoseconds(due - now));
                // Whatever ended the wait, the queue is read afresh, as an earlier timer may have
                // been armed or this one removed.
                continue;
            }
            TimerRecord& timer = timers_.at(id);
            disarm(id, timer);
            if (timer.interval != 0) {
                // A late timer fires once and keeps its rhythm from now on
                // instead of firing a burst to catch up.
                uint64_t next = saturatingAdd(due, timer.interval);
                // Due at 100 with an interval of 30, a timer handled at 110 is next due at 130;
                // handled at 170, it has missed 130 and is set to 200. Arming comes before the
                // callback, so the callback can still change or delete its timer.
                arm(id, timer, next > now ? next : saturatingAdd(now, timer.interval));
            }
            runCallback(guard, id, timer.callback, timer.argument);
        }
    }

    void runCallback(std::unique_lock<std::mutex>& guard, QormTimer id, QormTimerCallback callback, void* argument)
    {
        // Set before the lock is released, so a remove that gets in during the callback sees that
        // it must not erase the record.
        running_ = id;
        guard.unlock();
        callback(id, argument);
        guard.lock();
        running_ = QORM_NO_TIMER;
        callbackWaitsFor_ = nullptr;
        auto it = timers_.find(id);
        if (it != timers_.end() && it->second.deleted)
            timers_.erase(it);
        // Comes after running_ is reset, as the waiting remove calls test that value.
        callbackDone_.notify_all();
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable callbackDone_;
    std::unordered_map<QormTimer, TimerRecord> timers_;
    std::set<std::pair<uint64_t, QormTimer>> queue_;  // armed timers by due time
    QormTimer lastId_ = 0;
    QormTimer running_ = QORM_NO_TIMER;
    const qorm::MutexState* callbackWaitsFor_ = nullptr;
    bool started_ = false;
};

}  // namespace

bool qorm::onTimerThread()
{
    return tlsOnTimerThread;
}

void qorm::timerThreadWaitsFor(const MutexState* mutex)
{
    // Takes the service's lock from within a callback, which works because runCallback has
    // released it.
    TimerService::instance().callbackWaitsFor(mutex);
}

extern "C" QormTimer qormTimerCreate(QormTimerCallback callback, void* argument)
{
    if (!callback) {
        errno = EINVAL;
        return QORM_NO_TIMER;
    }
    return TimerService::instance().create(callback, argument);
}

extern "C" int32_t qormTimerSet(QormTimer timer, int32_t flags, const QormTimerSpec* timing, QormTimerSpec* previous)
{
    if (flags != 0 || !timing)
        return TimerService::fail(EINVAL);
    return TimerService::instance().set(timer, *timing, previous);
}

extern "C" int32_t qormTimerDelete(QormTimer timer)
{
    return TimerService::instance().remove(timer);
}
