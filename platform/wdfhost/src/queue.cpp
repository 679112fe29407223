/*
 * Carries requests to the driver's callback and tracks them until they end. A live request is
 * either held, waiting for power, or owned, handed to the driver. Both lists and the purge and
 * power flags share one mutex, which is released before a driver callback or a completion runs,
 * since those can call queue methods that take it again. A purge cancels requests; a power-down
 * only holds new ones.
 */
#include "internal.h"

#include <algorithm>

namespace wdf {

Queue::Queue(DeviceState& device, QueueConfig config)
    : state_(std::make_unique<QueueState>(*this, device, std::move(config)))
{ }
Queue::~Queue() = default;

Device& Queue::device() const
{
    return *state_->device().device;
}
void Queue::start()
{
    state_->start();
}
void Queue::purge()
{
    state_->purge();
}
void Queue::purgeSynchronously()
{
    state_->purgeSynchronously();
}

// A request reaches the driver unless the queue was purged (cancelled) or
// the device is powered down (held until it powers up).
void QueueState::dispatch(const std::shared_ptr<Request>& request)
{
    bool purged = false;
    {
        std::lock_guard lock(mutex_);
        purged = purged_;
        if (!purged && powerStopped_) {
            held_.push_back(request);
            return;
        }
        // Listed under the same lock as the checks, so a purge or power-down that comes next finds
        // the request.
        if (!purged)
            owned_.push_back(request);
    }
    if (purged) {
        request->complete(STATUS_CANCELLED);
        return;
    }
    deliver(request);
}

void QueueState::deliver(const std::shared_ptr<Request>& request)
{
    request->state().queue = this;
    if (!config_.ioDeviceControl) {
        request->complete(STATUS_INVALID_DEVICE_REQUEST);
        return;
    }
    config_.ioDeviceControl(queue_, *request, request->outputLength(), request->inputLength(), request->controlCode());
}

// A request that was never owned, such as a cancelled held one, matches nothing; the waiter is
// still woken and tests again.
void QueueState::requestEnded(Request& request)
{
    std::lock_guard lock(mutex_);
    std::erase_if(owned_, [&](const auto& owned) { return owned.get() == &request; });
    ownedChanged_.notify_all();
}

// A null file takes the whole list. The requests are returned, not completed here, because the
// mutex is still locked.
std::vector<std::shared_ptr<Request>> QueueState::takeHeld(const FileRecord* file)
{
    std::vector<std::shared_ptr<Request>> taken;
    std::lock_guard lock(mutex_);
    std::erase_if(held_, [&](const auto& request) {
        const bool match = !file || request->state().file.get() == file;
        if (match)
            taken.push_back(request);
        return match;
    });
    return taken;
}

void QueueState::cancelHeld(const FileRecord& file)
{
    for (const auto& request : takeHeld(&file))
        request->complete(STATUS_CANCELLED);
}

// Also lifts a purge. Without power the held requests stay held until powerUp calls this again.
void QueueState::start()
{
    std::vector<std::shared_ptr<Request>> ready;
    {
        std::lock_guard lock(mutex_);
        purged_ = false;
        if (!powerStopped_) {
            ready.swap(held_);
            owned_.insert(owned_.end(), ready.begin(), ready.end());
        }
    }
    for (const auto& request : ready)
        deliver(request);
}

void QueueState::purge()
{
    std::vector<std::shared_ptr<Request>> owned;
    {
        std::lock_guard lock(mutex_);
        purged_ = true;
        // The copied pointers keep each request alive through its cancel routine, while
        // requestEnded may shrink owned_.
        owned = owned_;
    }
    for (const auto& request : takeHeld(nullptr))
        request->complete(STATUS_CANCELLED);
    for (const auto& request : owned)
        request->state().cancel(*request);
}

void QueueState::purgeSynchronously()
{
    purge();
    std::unique_lock lock(mutex_);
    // Requests not marked cancelable only got the cancel flag, so this lasts until the driver ends
    // them. A thread that must itself complete one of them would wait forever here.
    ownedChanged_.wait(lock, [this] { return owned_.empty(); });
}

void QueueState::powerUp()
{
    {
        std::lock_guard lock(mutex_);
        powerStopped_ = false;
    }
    start();
}

// Requests the driver still owns when its device leaves D0 are offered to
// its stop callback; new ones wait for the device to come back.
void QueueState::powerDown()
{
    std::vector<std::shared_ptr<Request>> owned;
    {
        std::lock_guard lock(mutex_);
        powerStopped_ = true;
        owned = owned_;
    }
    if (!config_.ioStop)
        return;
    for (const auto& request : owned) {
        uint32_t flags = kStopActionSuspend;
        {
            // Released before the callback, which may unmark the request and so need this mutex.
            std::lock_guard lock(request->state().cancelMutex);
            if (request->state().marked)
                flags |= kStopRequestCancelable;
        }
        config_.ioStop(queue_, *request, flags);
    }
}

}  // namespace wdf
