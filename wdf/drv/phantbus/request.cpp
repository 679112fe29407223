/*
 * A request holds one buffer for input and output and reports its completion once. It moves
 * between idle and cancelable until either a cancel claims it or the driver takes it back, and
 * lock_ decides which comes first. The completion and the cancel routine both run after that lock
 * is released, so they may call back into the request.
 */
#include "phantbus/request.h"

#include <algorithm>

namespace phantbus {

std::shared_ptr<Request> Request::create(std::vector<uint8_t> input, size_t outputLength, Completion completion)
{
    // Read before the move empties the vector.
    const size_t inputLength = input.size();
    return std::make_shared<Request>(std::move(input), inputLength, outputLength, std::move(completion));
}

Request::Request(std::vector<uint8_t> buffer, size_t inputLength, size_t outputLength, Completion completion)
    : buffer_(std::move(buffer)), capacity_(std::max(inputLength, outputLength)), inputLength_(inputLength),
      outputLength_(outputLength), completion_(std::move(completion))
{ }

uint8_t* Request::grownTo(size_t end)
{
    if (end > capacity_)
        return nullptr;
    // Doubles the size within the capacity, but reaches at least the wanted end: 100 bytes asked
    // for 120 become 200, and asked for 600 become 600. Growth can move the storage, so earlier
    // pointers into it are lost.
    buffer_.resize(std::max(end, std::min(capacity_, buffer_.size() * 2)));
    return buffer_.data();
}

NTSTATUS Request::markCancelable(CancelRoutine routine)
{
    std::lock_guard guard(lock_);
    // A cancel that came earlier is remembered here; the routine is not stored and the caller has
    // to complete the request.
    if (cancelRequested_)
        return STATUS_CANCELLED;
    state_ = State::Cancelable;
    cancelRoutine_ = std::move(routine);
    return STATUS_SUCCESS;
}

NTSTATUS Request::unmarkCancelable()
{
    std::lock_guard guard(lock_);
    // The cancel path has claimed the request, so the caller must leave its completion to that
    // path.
    if (state_ == State::Cancelling)
        return STATUS_CANCELLED;
    if (state_ == State::Cancelable) {
        state_ = State::Idle;
        cancelRoutine_ = nullptr;
    }
    return STATUS_SUCCESS;
}

bool Request::claimForCancel()
{
    std::lock_guard guard(lock_);
    if (state_ != State::Cancelable)
        return false;
    state_ = State::Cancelling;
    return true;
}

void Request::complete(NTSTATUS status, size_t information)
{
    {
        std::lock_guard guard(lock_);
        // The first completion wins; later ones change nothing and call nobody.
        if (state_ == State::Completed)
            return;
        state_ = State::Completed;
        cancelRoutine_ = nullptr;
        status_ = status;
        information_ = std::min(information, capacity_);
    }
    completion_(*this);
}

void Request::cancel()
{
    CancelRoutine routine;
    {
        std::lock_guard guard(lock_);
        if (cancelRequested_ || state_ == State::Completed)
            return;
        cancelRequested_ = true;
        // Copied, because the member may be cleared once the lock is released.
        if (state_ == State::Cancelable)
            routine = cancelRoutine_;
    }
    // The routine takes the driver's lock, so it runs outside ours.
    if (routine)
        routine(shared_from_this());
}

bool Request::completed() const
{
    std::lock_guard guard(lock_);
    return state_ == State::Completed;
}

NTSTATUS Request::status() const
{
    std::lock_guard guard(lock_);
    return status_;
}

size_t Request::information() const
{
    std::lock_guard guard(lock_);
    return information_;
}

}  // namespace phantbus
