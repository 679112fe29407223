/*
 * Events and worker threads built on mutexes and condition variables. An event with notification_
 * set stays signalled and wakes all waiters, while otherwise one successful wait consumes the
 * signal. A worker sleeps until it is woken, runs its function without holding signalLock, then
 * sleeps again. Creating and stopping share one handshake event, which the worker sets once when
 * it starts and once when it leaves.
 */
#include "phantbus/osif.h"

#include <system_error>

namespace phantbus {

void OsifEvent::set()
{
    // Notify under the lock: a waiter that frees the event after waking
    // cannot do so before this call has let go of it.
    std::lock_guard guard(lock_);
    signalled_ = true;
    if (notification_)
        changed_.notify_all();
    else
        changed_.notify_one();
}

void OsifEvent::reset()
{
    std::lock_guard guard(lock_);
    signalled_ = false;
}

void OsifEvent::wait()
{
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return signalled_; });
    if (!notification_)
        signalled_ = false;
}

bool OsifEvent::waitFor(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(lock_);
    if (!changed_.wait_for(guard, timeout, [this] { return signalled_; }))
        return false;
    if (!notification_)
        signalled_ = false;
    return true;
}

namespace {

void threadBody(OSIF_DPC_CONTEXT* record)
{
    // Cleared before the handshake: a stop acts only after create has seen the handshake and set
    // started, so this store cannot erase a stop request.
    record->stopFlag = false;
    record->handshake.set();
    while (!record->stopFlag) {
        {
            std::unique_lock guard(record->signalLock);
            record->signalled.wait(guard, [record] { return record->wakeEvent || record->stopEvent; });
            // A stop wins over a wake that is pending at the same time, so the function does not
            // run again.
            if (record->stopEvent)
                break;
            // Wakes are a flag, not a count: three wakes during one run give one further run.
            // Clearing it before the call keeps a wake that arrives meanwhile.
            record->wakeEvent = false;
        }
        record->function(record->argument);
    }
    record->handshake.set();
}

}  // namespace

OSIF_DPC_CONTEXT::~OSIF_DPC_CONTEXT()
{
    osif_thread_stop(*this);
}

NTSTATUS osif_thread_create(OSIF_DPC_CONTEXT& record, OsifThreadFunction function, void* argument)
{
    record.function = function;
    record.argument = argument;
    record.wakeEvent = false;
    record.stopEvent = false;
    try {
        record.thread = std::thread(threadBody, &record);
    } catch (const std::system_error&) {
        return STATUS_UNSUCCESSFUL;
    }
    record.handshake.wait();
    std::lock_guard guard(record.signalLock);
    record.started = true;
    return STATUS_SUCCESS;
}

NTSTATUS osif_thread_stop(OSIF_DPC_CONTEXT& record)
{
    {
        std::lock_guard guard(record.signalLock);
        if (!record.started)
            return STATUS_SUCCESS;
        // Cleared under the lock, so a second stop returns at once and a later wake is refused.
        record.started = false;
        record.stopFlag = true;
        record.stopEvent = true;
        record.signalled.notify_one();
    }
    record.handshake.wait();
    record.thread.join();
    return STATUS_SUCCESS;
}

NTSTATUS osif_thread_wake(OSIF_DPC_CONTEXT& record)
{
    std::lock_guard guard(record.signalLock);
    if (!record.started)
        return STATUS_UNSUCCESSFUL;
    record.wakeEvent = true;
    record.signalled.notify_one();
    return STATUS_SUCCESS;
}

}  // namespace phantbus
