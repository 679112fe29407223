#include "phantbus/osif.h"

namespace phantbus {

// One thread runs every timer callback of the process, in due order.
class OsifTimerService {
public:
    static OsifTimerService& instance()
    {
        static OsifTimerService service;
        return service;
    }

    void set(OsifTimer& timer, uint32_t milliseconds)
    {
        std::lock_guard guard(lock_);
        disarm(timer);
        if (milliseconds == 0)
            return;
        const auto due = OsifTimer::Clock::now() + std::chrono::milliseconds(milliseconds);
        timer.slot_ = queue_.emplace(due, &timer);
        timer.armed_ = true;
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

    void run()
    {
        std::unique_lock guard(lock_);
        while (!stopping_) {
            if (queue_.empty()) {
                queueChanged_.wait(guard);
                continue;
            }
            const auto head = queue_.begin();
            const OsifTimer::Clock::time_point due = head->first;  // the entry may go while we wait
            if (due > OsifTimer::Clock::now()) {
                queueChanged_.wait_until(guard, due);
                continue;
            }
            OsifTimer& timer = *head->second;
            queue_.erase(head);
            timer.armed_ = false;
            timer.running_ = true;
            timer.runner_ = std::this_thread::get_id();
            const OSIF_CALLBACK_CONTEXT context = timer.context_;
            guard.unlock();
            context.callback(context.argument);
            guard.lock();
            // The timer still exists: destroying it cancels, which waits for us.
            timer.running_ = false;
            callbackDone_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable queueChanged_;
    std::condition_variable callbackDone_;
    std::multimap<OsifTimer::Clock::time_point, OsifTimer*> queue_;
    bool stopping_ = false;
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

}  // namespace phantbus
