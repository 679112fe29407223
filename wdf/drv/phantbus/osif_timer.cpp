/*
 * Timers wait in a map sorted by due time, and a single thread takes the head, runs its callback
 * without the lock and then tells those who wait for it. Each set fires at most once; a callback
 * that wants to repeat must set its timer again. The queue and the timers' armed and running marks
 * change only under lock_. The free functions at the end pass on to the service only when the
 * timer has a callback.
 */
#include "phantbus/osif.h"

namespace phantbus {

// One thread runs every timer callback of the process, in due order. Due
// times are counts of the performance counter, so a clock that a test
// installs decides when a timer is due.
class OsifTimerService {
public:
    static OsifTimerService& instance()
    {
        static OsifTimerService service;
        return service;
    }

    // Setting an armed timer replaces its due time. Zero milliseconds only disarms and, unlike
    // cancel, does not wait for a running callback.
    void set(OsifTimer& timer, uint32_t milliseconds)
    {
        std::lock_guard guard(lock_);
        disarm(timer);
        if (milliseconds == 0)
            return;
        // At 10,000,000 counts a second, 25 ms adds 250,000 counts. Multiplying before dividing
        // keeps the fraction of a second.
        const int64_t due = osif_perf_counter() + int64_t(milliseconds) * osif_perf_frequency() / 1000;
        timer.slot_ = queue_.emplace(due, &timer);
        timer.armed_ = true;
        // Only a new head shortens the thread's sleep; a later entry is found when its turn comes.
        if (timer.slot_ == queue_.begin())
            queueChanged_.notify_one();
    }

    void cancel(OsifTimer& timer)
    {
        std::unique_lock guard(lock_);
        disarm(timer);
        // A callback that cancels its own timer must not wait for itself.
        callbackDone_.wait(guard, [&timer] { return !timer.running_ || timer.runner_ == std::this_thread::get_id(); });
    }

    // Wakes the thread to measure against the moved clock and returns once no callback runs and
    // nothing is due. It must not be called from a timer callback, because running_ would stay
    // above zero while it waits.
    void clockMoved()
    {
        std::unique_lock guard(lock_);
        queueChanged_.notify_one();
        callbackDone_.wait(guard, [this] { return running_ == 0 && !headDue(); });
    }

private:
    OsifTimerService() : thread_([this] { run(); }) { }

    ~OsifTimerService()
    {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
            queueChanged_.notify_one();
        }
        thread_.join();
    }

    void disarm(OsifTimer& timer)
    {
        if (timer.armed_) {
            queue_.erase(timer.slot_);
            timer.armed_ = false;
        }
    }

    bool headDue() const { return !queue_.empty() && queue_.begin()->first <= osif_perf_counter(); }

    void run()
    {
        std::unique_lock guard(lock_);
        while (!stopping_) {
            if (queue_.empty()) {
                // No predicate is needed, because the loop checks the stop mark and the queue
                // again after each wake.
                queueChanged_.wait(guard);
                continue;
            }
            const auto head = queue_.begin();
            const int64_t wait = head->first - osif_perf_counter();  // the entry may go while we wait
            if (wait > 0) {
                // The count is turned into real seconds: 5,000,000 counts at 10,000,000 a second
                // sleep for 0.5 s. A timeout, a new head and a spurious wake all lead back to a
                // fresh look at the queue.
                queueChanged_.wait_for(guard,
                                       std::chrono::duration<double>(double(wait) / double(osif_perf_frequency())));
                continue;
            }
            OsifTimer& timer = *head->second;
            queue_.erase(head);
            // The erased slot_ is no longer valid, and a cleared mark lets the callback set its
            // own timer again.
            timer.armed_ = false;
            timer.running_ = true;
            timer.runner_ = std::this_thread::get_id();
            ++running_;
            const OSIF_CALLBACK_CONTEXT context = timer.context_;
            // The callback may set or cancel timers, which takes this same non-recursive lock.
            guard.unlock();
            context.callback(context.argument);
            guard.lock();
            // The timer still exists: destroying it cancels, which waits for us.
            timer.running_ = false;
            --running_;
            callbackDone_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable queueChanged_;
    std::condition_variable callbackDone_;
    std::multimap<int64_t, OsifTimer*> queue_;
    int running_ = 0;
    bool stopping_ = false;
    // Declared last, so the lock, the conditions and the queue exist before the thread starts to
    // use them.
    std::thread thread_;
};

OsifTimer::~OsifTimer()
{
    if (context_.callback)
        OsifTimerService::instance().cancel(*this);
}

NTSTATUS osif_timer_create(OsifTimer& timer, OsifTimerCallback callback, void* argument)
{
    if (!callback)
        return STATUS_UNSUCCESSFUL;
    timer.context_ = {callback, argument};
    return STATUS_SUCCESS;
}

NTSTATUS osif_timer_set(OsifTimer& timer, uint32_t milliseconds)
{
    if (timer.context_.callback)
        OsifTimerService::instance().set(timer, milliseconds);
    return STATUS_SUCCESS;
}

NTSTATUS osif_timer_cancel(OsifTimer& timer)
{
    if (timer.context_.callback)
        OsifTimerService::instance().cancel(timer);
    return STATUS_SUCCESS;
}

void osif_clock_moved()
{
    OsifTimerService::instance().clockMoved();
}

}  // namespace phantbus
