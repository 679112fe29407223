/*
 * Calls a callback once or repeatedly after a delay, with one thread per timer. timeSetEvent
 * enters the timer in a shared map and starts runTimer; timeKillEvent removes it, sets stop and
 * joins the thread, so no callback runs after it returns, unless it was called from that very
 * callback.
 */
#include "win/multimedia_timer.h"

#include "win/priority.h"
#include "win/thread_message.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace win {

namespace {

struct Timer {
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
};

std::mutex g_timersMutex;
std::map<uint32_t, std::shared_ptr<Timer>> g_timers;
uint32_t g_nextId = 1;

void runTimer(const std::shared_ptr<Timer>& timer, uint32_t id, uint32_t delay, LPTIMECALLBACK callback, uintptr_t user,
              bool periodic)
{
    // As the system's timer thread: ticks come before ordinary work.
    SetThreadPriority(GetCurrentThreadId(), THREAD_PRIORITY_TIME_CRITICAL);
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(delay);
    auto due = Clock::now() + period;
    std::unique_lock lock(timer->mutex);
    for (;;) {
        if (timer->wake.wait_until(lock, due, [&] { return timer->stop; }))
            return;
        // The callback runs unlocked so that it can kill its own timer, which takes this mutex.
        lock.unlock();
        callback(id, 0, user, 0, 0);
        lock.lock();
        if (!periodic)
            return;
        // Counting from the previous due time keeps callback time from adding up as drift. Late
        // ticks follow at once, but a lag of over one second restarts the schedule.
        due += period;
        const auto now = Clock::now();
        if (now - due > std::chrono::seconds(1))
            due = now + period;
    }
}

}  // namespace

uint32_t timeSetEvent(uint32_t delay, uint32_t /*resolution*/, LPTIMECALLBACK callback, uintptr_t user, uint32_t flags)
{
    if (delay == 0 || !callback)
        return 0;
    auto timer = std::make_shared<Timer>();
    // Held until the entry is complete, so an early callback killing its own timer finds it.
    std::lock_guard lock(g_timersMutex);
    const uint32_t id = g_nextId++;
    if (g_nextId == 0)
        g_nextId = 1;
    timer->thread = std::thread(runTimer, timer, id, delay, callback, user, (flags & TIME_PERIODIC) != 0);
    g_timers.emplace(id, std::move(timer));
    return id;
}

uint32_t timeKillEvent(uint32_t timerId)
{
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(g_timersMutex);
        const auto found = g_timers.find(timerId);
        if (found == g_timers.end())
            return MMSYSERR_INVALPARAM;
        timer = std::move(found->second);
        g_timers.erase(found);
    }
    {
        std::lock_guard lock(timer->mutex);
        timer->stop = true;
    }
    timer->wake.notify_all();
    // A thread cannot join itself; its own shared_ptr copy keeps the Timer alive after detaching.
    if (timer->thread.get_id() == std::this_thread::get_id())
        timer->thread.detach();
    else
        timer->thread.join();
    return TIMERR_NOERROR;
}

}  // namespace win
