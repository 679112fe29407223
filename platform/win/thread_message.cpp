/*
 * Gives threads message queues that other threads reach by thread id. A thread's queue is created
 * by its first GetMessage, PeekMessage or WaitMessage and leaves the registry when the thread
 * ends; posting never creates one and fails without it. The registry's mutex guards the map and
 * each queue's mutex guards its messages. The two are never held together, so they cannot
 * deadlock.
 */
#include "win/thread_message.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <unordered_map>

namespace win {
namespace {

// A post to a queue that already holds this many messages returns false, which bounds the memory
// of a thread that does not read.
constexpr size_t kQueueLimit = 10'000;

struct Queue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<MSG> messages;
};

struct Registry {
    std::mutex mutex;
    // Shared, so that a poster that has just looked a queue up can finish even if the owning
    // thread ends meanwhile.
    std::unordered_map<uint32_t, std::shared_ptr<Queue>> queues;
};

// Never destroyed: threads may still post or end while statics go away.
Registry& registry()
{
    static auto* instance = new Registry;
    return *instance;
}

// The calling thread's queue, unregistered when the thread ends.
struct OwnQueue {
    std::shared_ptr<Queue> queue;
    uint32_t threadId = 0;

    ~OwnQueue()
    {
        if (!queue)
            return;
        std::lock_guard lock(registry().mutex);
        // The system may give the id to a later thread; a stale entry would accept messages that
        // nobody reads.
        registry().queues.erase(threadId);
    }
};

thread_local OwnQueue ownQueue;

// Needs no lock for the check, since ownQueue belongs to the calling thread alone. The reference
// stays valid until the thread ends because ownQueue holds a share.
Queue& myQueue()
{
    if (!ownQueue.queue) {
        ownQueue.queue = std::make_shared<Queue>();
        ownQueue.threadId = GetCurrentThreadId();
        std::lock_guard lock(registry().mutex);
        registry().queues[ownQueue.threadId] = ownQueue.queue;
    }
    return *ownQueue.queue;
}

std::shared_ptr<Queue> queueOf(uint32_t threadId)
{
    std::lock_guard lock(registry().mutex);
    const auto found = registry().queues.find(threadId);
    return found == registry().queues.end() ? nullptr : found->second;
}

}  // namespace

uint32_t GetCurrentThreadId()
{
    thread_local const uint32_t id = uint32_t(::gettid());
    return id;
}

bool PostThreadMessage(uint32_t threadId, uint32_t message, uint64_t wParam, int64_t lParam)
{
    const auto queue = queueOf(threadId);
    if (!queue)
        return false;
    {
        std::lock_guard lock(queue->mutex);
        if (queue->messages.size() >= kQueueLimit)
            return false;
        queue->messages.push_back({message, wParam, lParam});
    }
    // Notifies after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    queue->arrived.notify_one();
    return true;
}

bool GetMessage(MSG& msg)
{
    auto& queue = myQueue();
    std::unique_lock lock(queue.mutex);
    // The condition covers messages posted before the wait as well as wake-ups without a message.
    queue.arrived.wait(lock, [&] { return !queue.messages.empty(); });
    msg = queue.messages.front();
    queue.messages.pop_front();
    // The quit message is taken off the queue and handed over in msg like any other; only the
    // result differs, which ends a while loop.
    return msg.message != WM_QUIT;
}

bool PeekMessage(MSG& msg, uint32_t removeFlags)
{
    auto& queue = myQueue();
    std::lock_guard lock(queue.mutex);
    if (queue.messages.empty())
        return false;
    msg = queue.messages.front();
    if (removeFlags & PM_REMOVE)
        queue.messages.pop_front();
    return true;
}

// Takes no message out: true means that one is waiting. With 0 milliseconds it only looks.
bool WaitMessage(uint32_t milliseconds)
{
    auto& queue = myQueue();
    std::unique_lock lock(queue.mutex);
    return queue.arrived.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [&] { return !queue.messages.empty(); });
}

}  // namespace win
