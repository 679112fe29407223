#pragma once

// A request as the driver host hands it to the driver: one buffer that
// carries the input and then the output (method buffered), a completion
// callback, and cancellation. The host maps its socket messages onto
// requests; the tests drive them in one process.

#include "phantbus/ntstatus.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace phantbus {

class Request : public std::enable_shared_from_this<Request> {
public:
    // Called once, when the driver completes the request; runs in the
    // driver's context (with the net's mutex held), so it must only hand
    // the result on.
    using Completion = std::function<void(Request&)>;
    using CancelRoutine = std::function<void(const std::shared_ptr<Request>&)>;

    // The buffer holds the input; output grows it as it is written, up to
    // max(inputLength, outputLength) bytes: what a caller asks for is room
    // it may get, not memory taken up front.
    static std::shared_ptr<Request> create(std::vector<uint8_t> input, size_t outputLength, Completion completion);

    uint8_t* buffer() { return buffer_.data(); }
    const uint8_t* buffer() const { return buffer_.data(); }
    // The buffer grown to hold `end` bytes (zeros past what it held); null
    // when end lies past the room the request has.
    uint8_t* outputUpTo(size_t end) { return end <= buffer_.size() ? buffer_.data() : grownTo(end); }
    // Room for bytes of output known to come, taken at once.
    void reserveOutput(size_t bytes) { buffer_.reserve(std::min(bytes, capacity_)); }
    // The buffer's bytes, handed on once the request is complete.
    std::vector<uint8_t> takeBuffer() { return std::move(buffer_); }
    size_t inputLength() const { return inputLength_; }
    size_t outputLength() const { return outputLength_; }

    // ---- driver side

    // Lets a cancel reach the routine. STATUS_CANCELLED when the request was
    // already cancelled: the caller completes it.
    NTSTATUS markCancelable(CancelRoutine routine);
    // STATUS_CANCELLED when the cancel routine owns the request: the caller
    // must leave its completion to the routine.
    NTSTATUS unmarkCancelable();
    // The cancel routine's first step, under the lock that the driver's
    // completion paths hold: true when the routine now owns the request,
    // false when the driver finished it first.
    bool claimForCancel();
    // information: the bytes done (for a write, the bytes of the frames
    // sent); never more than the buffer holds.
    void complete(NTSTATUS status, size_t information);

    // ---- host side

    // Asks the driver to end the request early (the client went away or gave up).
    void cancel();
    bool completed() const;
    NTSTATUS status() const;
    size_t information() const;

    Request(std::vector<uint8_t> buffer, size_t inputLength, size_t outputLength, Completion completion);

private:
    enum class State { Idle, Cancelable, Cancelling, Completed };

    uint8_t* grownTo(size_t end);

    std::vector<uint8_t> buffer_;
    const size_t capacity_;
    const size_t inputLength_;
    const size_t outputLength_;
    Completion completion_;

    mutable std::mutex lock_;
    State state_ = State::Idle;
    bool cancelRequested_ = false;
    CancelRoutine cancelRoutine_;
    NTSTATUS status_ = STATUS_PENDING;
    size_t information_ = 0;
};

}  // namespace phantbus
