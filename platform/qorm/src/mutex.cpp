/*
 * Builds recursive mutexes and condition variables on plain pthread ones. The native lock is taken
 * once per owner, and nested locks only count up the depth beside it. Once initialized, owner and
 * depth change only while the native lock is held. A lock call that has to block on the timer
 * thread is announced to the timer service, so that deleting a timer does not deadlock with its
 * callback.
 */
#include "mutex_state.h"
#include "timer_thread.h"

#include <cerrno>
#include <new>

using qorm::MutexState;
using qorm::stateOf;

namespace {

int32_t fail(int error)
{
    errno = error;
    return -1;
}

void acquire(MutexState* state)
{
    // A free mutex is taken here without the cost of an announcement.
    if (pthread_mutex_trylock(&state->lock) == 0)
        return;
    if (!qorm::onTimerThread()) {
        pthread_mutex_lock(&state->lock);
        return;
    }
    // Must come before the blocking call: a thread that holds this mutex while it deletes the
    // running timer stops waiting only once it learns of this.
    qorm::timerThreadWaitsFor(state);
    pthread_mutex_lock(&state->lock);
    // Left in place, the announcement would make the callback look blocked to a later deleter that
    // holds this mutex.
    qorm::timerThreadWaitsFor(nullptr);
}

}  // namespace

extern "C" int32_t qormMutexInit(QormMutex* mutex)
{
    if (!mutex)
        return fail(EINVAL);
    auto* state = new (mutex->storage) MutexState{};
    if (int error = pthread_mutex_init(&state->lock, nullptr); error != 0) {
        state->~MutexState();
        return fail(error);
    }
    return 0;
}

extern "C" int32_t qormMutexLock(QormMutex* mutex)
{
    if (!mutex)
        return fail(EINVAL);
    MutexState* state = stateOf(mutex);
    const auto self = std::this_thread::get_id();
    // A relaxed read is enough: a thread finds its own id here only if it stored it itself, and
    // whatever other value it sees means "not mine".
    if (state->heldBy(self)) {
        ++state->depth;
        return 0;
    }
    acquire(state);
    state->owner.store(self, std::memory_order_relaxed);
    state->depth = 1;
    return 0;
}

extern "C" int32_t qormMutexUnlock(QormMutex* mutex)
{
    if (!mutex)
        return fail(EINVAL);
    MutexState* state = stateOf(mutex);
    if (!state->heldBy(std::this_thread::get_id()))
        return fail(EPERM);
    if (--state->depth > 0)
        return 0;
    // Cleared before the native unlock; afterwards it could wipe out the id of the next owner.
    state->owner.store(std::thread::id{}, std::memory_order_relaxed);
    pthread_mutex_unlock(&state->lock);
    return 0;
}

extern "C" int32_t qormMutexDestroy(QormMutex* mutex)
{
    if (!mutex)
        return fail(EINVAL);
    MutexState* state = stateOf(mutex);
    // A failure, such as EBUSY for a locked mutex, leaves the state in place and usable.
    if (int error = pthread_mutex_destroy(&state->lock); error != 0)
        return fail(error);
    state->~MutexState();
    return 0;
}

static_assert(sizeof(pthread_cond_t) <= sizeof(QormCond));
static_assert(alignof(pthread_cond_t) <= alignof(QormCond));

static pthread_cond_t* conditionOf(QormCond* condition)
{
    return reinterpret_cast<pthread_cond_t*>(condition->storage);
}

extern "C" int32_t qormCondInit(QormCond* condition)
{
    if (!condition)
        return fail(EINVAL);
    auto* native = new (condition->storage) pthread_cond_t;
    if (int error = pthread_cond_init(native, nullptr); error != 0)
        return fail(error);
    return 0;
}

extern "C" int32_t qormCondDestroy(QormCond* condition)
{
    if (!condition)
        return fail(EINVAL);
    if (int error = pthread_cond_destroy(conditionOf(condition)); error != 0)
        return fail(error);
    return 0;
}

extern "C" int32_t qormCondWait(QormCond* condition, QormMutex* mutex)
{
    if (!condition || !mutex)
        return fail(EINVAL);
    MutexState* state = stateOf(mutex);
    const auto self = std::this_thread::get_id();
    if (!state->heldBy(self))
        return fail(EPERM);
    // Release every level: a waiter that kept an inner level would keep the
    // thread that has to signal it out for good.
    const uint32_t depth = state->depth;
    // With a depth of 3, the 3 is kept in the local variable while other threads lock and unlock
    // from 0, and is put back after the wait.
    state->depth = 0;
    state->owner.store(std::thread::id{}, std::memory_order_relaxed);
    pthread_cond_wait(conditionOf(condition), &state->lock);
    // pthread_cond_wait returns with the native lock held again, so owner and depth may be written
    // here.
    state->owner.store(self, std::memory_order_relaxed);
    state->depth = depth;
    return 0;
}

extern "C" int32_t qormCondSignal(QormCond* condition)
{
    if (!condition)
        return fail(EINVAL);
    // Wakes a thread that is already waiting; with none there the signal is lost, so the condition
    // itself has to be recorded under the mutex.
    pthread_cond_signal(conditionOf(condition));
    return 0;
}
