#pragma once

// The few system services the driver core uses: one worker thread per net,
// one-shot millisecond timers, spin locks, fast mutexes, memory, the
// performance counter and trace output. The core names nothing else of the
// system, so the driver host and the tests run it in any process.

#include "phantbus/ntstatus.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

namespace phantbus {

// ---------------------------------------------------------------- events

// A kernel-style event: a synchronization event wakes one waiter and resets
// itself; a notification event stays set until reset.
class OsifEvent {
public:
    explicit OsifEvent(bool notification = false) : notification_(notification) { }
    OsifEvent(const OsifEvent&) = delete;
    OsifEvent& operator=(const OsifEvent&) = delete;

    void set();
    void reset();
    void wait();
    // False when the time ran out before the event was set.
    bool waitFor(std::chrono::milliseconds timeout);

private:
    const bool notification_;
    bool signalled_ = false;
    std::mutex lock_;
    std::condition_variable changed_;
};

// ---------------------------------------------------------------- threads

using OsifThreadFunction = void (*)(void* argument);

// Worker thread record: the function and its argument, the thread, the
// wake, stop and handshake events and the stop flag. Wake and stop share
// one lock so that the thread can wait for either of them.
struct OSIF_DPC_CONTEXT {
    OSIF_DPC_CONTEXT() = default;
    OSIF_DPC_CONTEXT(const OSIF_DPC_CONTEXT&) = delete;
    OSIF_DPC_CONTEXT& operator=(const OSIF_DPC_CONTEXT&) = delete;
    ~OSIF_DPC_CONTEXT();

    OsifThreadFunction function = nullptr;
    void* argument = nullptr;
    std::thread thread;
    std::mutex signalLock;
    std::condition_variable signalled;
    bool started = false;
    bool wakeEvent = false;
    bool stopEvent = false;
    OsifEvent handshake;
    std::atomic<bool> stopFlag{false};
};

// Starts the thread and returns once it runs; STATUS_UNSUCCESSFUL when no
// thread can be started.
NTSTATUS osif_thread_create(OSIF_DPC_CONTEXT& record, OsifThreadFunction function, void* argument);
// Stops the thread and returns after it has ended; nothing to do when none runs.
NTSTATUS osif_thread_stop(OSIF_DPC_CONTEXT& record);
// Makes the thread call its function once more; a wake that arrives while
// the function runs is kept, so the function runs again and finds the new work.
NTSTATUS osif_thread_wake(OSIF_DPC_CONTEXT& record);

// ---------------------------------------------------------------- timers

using OsifTimerCallback = void (*)(void* argument);

struct OSIF_CALLBACK_CONTEXT {
    OsifTimerCallback callback = nullptr;
    void* argument = nullptr;
};

// A one-shot millisecond timer. Callbacks run on the process's timer thread.
class OsifTimer {
public:
    OsifTimer() = default;
    OsifTimer(const OsifTimer&) = delete;
    OsifTimer& operator=(const OsifTimer&) = delete;
    ~OsifTimer();  // cancels, waiting for a running callback

private:
    friend class OsifTimerService;
    friend NTSTATUS osif_timer_create(OsifTimer&, void (*)(void*), void*);
    friend NTSTATUS osif_timer_set(OsifTimer&, uint32_t);
    friend NTSTATUS osif_timer_cancel(OsifTimer&);

    OSIF_CALLBACK_CONTEXT context_;
    // Guarded by the timer service's lock.
    bool armed_ = false;
    bool running_ = false;
    std::thread::id runner_;
    std::multimap<int64_t, OsifTimer*>::iterator slot_;  // keyed by the due performance counter
};

NTSTATUS osif_timer_create(OsifTimer& timer, OsifTimerCallback callback, void* argument);
// Starts the timer once, milliseconds from now (a running start is replaced);
// 0 stops it without waiting for a callback that already runs.
NTSTATUS osif_timer_set(OsifTimer& timer, uint32_t milliseconds);
// Stops the timer and waits for a running callback. Never call it while
// holding a lock that the callback takes.
NTSTATUS osif_timer_cancel(OsifTimer& timer);

// ---------------------------------------------------------------- locks

// Held only for list operations, never across a call that may wait.
class OsifSpinLock {
public:
    void lock()
    {
        while (locked_.exchange(true, std::memory_order_acquire)) {
            while (locked_.load(std::memory_order_relaxed))
                std::this_thread::yield();
        }
    }
    void unlock() { locked_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked_{false};
};

inline void osif_spin_lock(OsifSpinLock& lock)
{
    lock.lock();
}
inline void osif_spin_unlock(OsifSpinLock& lock)
{
    lock.unlock();
}

// Serialises all requests and timer work of one net.
using OsifFastMutex = std::mutex;

// ---------------------------------------------------------------- memory

// Zero-filled memory; nullptr when none is left.
void* osif_alloc(size_t bytes);
void osif_free(void* memory);

// An object in zero-filled memory, or nullptr when none is left.
template <typename T, typename... Args>
T* osif_new(Args&&... args)
{
    void* memory = osif_alloc(sizeof(T));
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}

template <typename T>
void osif_delete(T* object)
{
    if (object) {
        object->~T();
        osif_free(object);
    }
}

// ---------------------------------------------------------------- time

// The performance counter of the clock in use, and its ticks per second.
int64_t osif_perf_counter();
int64_t osif_perf_frequency();

// The time the core reads: the performance counter and the due times of its
// timers. The system's monotonic clock is the default; a caller (a test)
// may install a clock of its own, put it on any tick, and move it on.
class OsifClock {
public:
    virtual ~OsifClock() = default;
    // Ticks of osif_perf_frequency().
    virtual int64_t now() const = 0;
};

// Installs clock for the whole process; nullptr goes back to the system's
// clock. Only while no timer is armed.
void osif_set_clock(const OsifClock* clock);
// The installed clock moved on: the timers now due run, and this returns
// once none is due or running any more.
void osif_clock_moved();

// ---------------------------------------------------------------- trace

// Trace levels used by the driver.
constexpr uint32_t OSIF_TRACE_INIT = 0x1;
constexpr uint32_t OSIF_TRACE_BANNER = 0x2;
constexpr uint32_t OSIF_TRACE_ERROR = 0x20;
constexpr uint32_t OSIF_TRACE_LAYER = 0x100000;

void osif_set_trace_mask(uint32_t mask);
uint32_t osif_trace_mask();

// Prints a line to standard error when (level AND trace mask), cut to its
// low 8 bits, equals the level; the line is cut at 255 characters.
// Returns the characters printed.
int osif_dbg_print(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Unfiltered output for internal errors.
void osif_debugger_print(const char* text);

// Bounded formatting: a size of 0 or above 0x7FFFFFFF is refused with
// STATUS_INVALID_PARAMETER; cut output stays zero-terminated and returns
// STATUS_BUFFER_OVERFLOW.
NTSTATUS osif_snprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace phantbus
