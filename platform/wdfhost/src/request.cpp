/*
 * Keeps a request's state from arrival to completion: its buffer, its cancellation and the count
 * of pending requests on its file. Input and output share one buffer, so a driver's answer
 * overwrites the input. An atomic flag lets only the first completion through to the connection.
 * Cancelling and marking meet under cancelMutex, which settles whether the cancel routine or the
 * driver's own path ends the request.
 */
#include "connection.h"
#include "event_log.h"

#include <algorithm>

namespace wdf {

void FileRecord::requestStarted()
{
    std::lock_guard lock(mutex_);
    ++pendingRequests_;
}

// Each call must match an earlier requestStarted: waitUntilIdle tests for exactly zero, so a
// negative count would keep it waiting.
void FileRecord::requestEnded()
{
    std::lock_guard lock(mutex_);
    if (--pendingRequests_ == 0)
        idle_.notify_all();
}

void FileRecord::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pendingRequests_ == 0; });
}

// Members are initialized in declaration order, and inputLength is declared before buffer, so the
// size is read before input is moved away.
RequestState::RequestState(Kind kind, const wire::MessageHeader& header, std::vector<uint8_t> input,
                           std::shared_ptr<FileRecord> file, std::weak_ptr<Connection> connection)
    : kind(kind), requestId(header.requestId), controlCode(header.controlCode), inputLength(input.size()),
      outputLength(kind == Kind::DeviceControl ? header.outputLength : 0), buffer(std::move(input)),
      file(std::move(file)), connection(std::move(connection))
{ }

void RequestState::cancel(Request& request)
{
    std::unique_lock lock(cancelMutex);
    cancelRequested = true;
    if (!marked)
        return;  // the driver finds the mark when it tries to mark the request
    // Both flags change under the lock, so unmarkCancelable sees that the routine has the request,
    // and a second cancel stops at the check above. The routine runs unlocked because it may call
    // isCanceled, which takes the same mutex.
    marked = false;
    routineCalled = true;
    auto routine = std::move(cancelRoutine);
    lock.unlock();
    routine(request);
}

Request::Request(std::unique_ptr<RequestState> state) : state_(std::move(state))
{ }
Request::~Request() = default;

FileObject* Request::fileObject() const
{
    return state_->file ? &state_->file->object : nullptr;
}
uint32_t Request::controlCode() const
{
    return state_->controlCode;
}
size_t Request::inputLength() const
{
    return state_->inputLength;
}
size_t Request::outputLength() const
{
    return state_->outputLength;
}

// A request without input fails even with a minimum of 0.
NTSTATUS Request::retrieveInputBuffer(size_t minimum, void** buffer, size_t* length)
{
    if (state_->inputLength == 0 || state_->inputLength < minimum)
        return STATUS_BUFFER_TOO_SMALL;
    *buffer = state_->buffer.data();
    if (length)
        *length = state_->inputLength;
    return STATUS_SUCCESS;
}

NTSTATUS Request::retrieveOutputBuffer(size_t minimum, void** buffer, size_t* length)
{
    if (state_->outputLength == 0 || state_->outputLength < minimum)
        return STATUS_BUFFER_TOO_SMALL;
    // With 4 bytes of input and 64 of output the buffer grows to 64 and the connection is told of
    // 60 more; with 16 and 8 it stays as it is. Growing keeps the input's bytes but can move them,
    // so fetch the input pointer again afterwards.
    const size_t room = std::max(state_->inputLength, state_->outputLength);
    if (state_->buffer.size() < room) {
        if (auto connection = state_->connection.lock())
            connection->holdMore(*this, room - state_->buffer.size());
        state_->buffer.resize(room);
    }
    *buffer = state_->buffer.data();
    if (length)
        *length = state_->outputLength;
    return STATUS_SUCCESS;
}

void Request::provideOutput(std::vector<uint8_t> bytes)
{
    state_->buffer = std::move(bytes);
}

// Leaves the buffer empty while inputLength keeps its value, so retrieveInputBuffer must not
// follow.
std::vector<uint8_t> Request::takeInput()
{
    return std::move(state_->buffer);
}

void Request::setInformation(size_t bytes)
{
    state_->information = bytes;
}
size_t Request::information() const
{
    return state_->information;
}

void Request::complete(NTSTATUS status)
{
    // Test and set are one step, so when a cancel routine and the driver complete at the same
    // moment, one of them stops here.
    if (state_->completed.exchange(true)) {
        logHostProblem("request " + std::to_string(state_->requestId) + " completed twice; ignored");
        return;
    }
    // The weak pointer is empty once the connection is gone; there is then nobody to answer.
    if (auto connection = state_->connection.lock())
        connection->requestCompleted(*this, status);
}

void Request::completeWithInformation(NTSTATUS status, size_t bytes)
{
    setInformation(bytes);
    complete(status);
}

NTSTATUS Request::markCancelable(std::function<void(Request&)> cancelRoutine)
{
    std::lock_guard lock(state_->cancelMutex);
    // The cancellation came first: the routine is not stored and will not run, so the caller must
    // end the request itself.
    if (state_->cancelRequested)
        return STATUS_CANCELLED;
    state_->marked = true;
    state_->cancelRoutine = std::move(cancelRoutine);
    return STATUS_SUCCESS;
}

NTSTATUS Request::unmarkCancelable()
{
    std::lock_guard lock(state_->cancelMutex);
    // The cancel routine has been claimed by cancel, so the caller must leave the request to it.
    if (state_->routineCalled)
        return STATUS_CANCELLED;
    state_->marked = false;
    state_->cancelRoutine = nullptr;
    return STATUS_SUCCESS;
}

bool Request::isCanceled() const
{
    std::lock_guard lock(state_->cancelMutex);
    return state_->cancelRequested;
}

void Request::stopAcknowledge(bool /*requeue*/)
{
    // The host never requeues: a request the driver keeps over a power-down
    // stays the driver's, as the driver's stop callback decided.
}

}  // namespace wdf
