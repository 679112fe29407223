#pragma once

#include "qorm/qorm.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace qorm {

// A plain pthread mutex plus owner and depth: the recursion is ours, so a
// condition wait can release every level at once and the timer service can
// tell who holds the mutex that a callback waits for.
struct MutexState {
    pthread_mutex_t lock;
    std::atomic<std::thread::id> owner;
    uint32_t depth;

    bool heldBy(std::thread::id thread) const { return owner.load(std::memory_order_relaxed) == thread; }
};
static_assert(sizeof(MutexState) <= sizeof(QormMutex));
static_assert(alignof(MutexState) <= alignof(QormMutex));
static_assert(sizeof(pthread_mutex_t) + sizeof(std::thread::id) + sizeof(uint32_t) <= sizeof(QormMutex),
              "QormMutex must hold a pthread mutex with its owner and depth");

inline MutexState* stateOf(QormMutex* mutex)
{
    return reinterpret_cast<MutexState*>(mutex->storage);
}

}  // namespace qorm
