/*
 * Serves one client of a device: run() waits on the socket, cuts what arrives into messages and
 * hands each to a handler, which answers at once or passes a request to the driver. Completions
 * may arrive on other threads. They go through requestCompleted() and sendCompletion() to send(),
 * which writes what the socket takes and leaves the rest in backlog_ for run() to flush. mutex_
 * guards the files and the requests in flight, while writeMutex_ guards the backlog, dead_ and the
 * closing of the socket. Once the loop ends, tearDown() must finish before the descriptor is
 * closed.
 */
#include "connection.h"

#include "event_log.h"

#include "wdfhost/wire_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wdf {

// Collects the answers this thread produces while it handles one message and sends them, in order,
// when the scope ends, so after the driver's callbacks have returned. Answers completed on other
// threads don't pass through here.
class SendsAfterMessage {
public:
    SendsAfterMessage()
    {
        // Only the outermost object on a thread collects; a nested one stays inert, and its
        // destructor sends nothing.
        if (!current_)
            current_ = this;
    }
    ~SendsAfterMessage()
    {
        if (current_ != this)
            return;
        // Cleared before sending: from here on hold() returns false on this thread, so answers_
        // cannot grow while the loop walks it.
        current_ = nullptr;
        for (auto& answer : answers_) {
            iovec parts[2] = {{answer.header.data(), answer.header.size()},
                              {const_cast<uint8_t*>(answer.data), answer.length}};
            answer.connection->send(parts);
        }
    }
    SendsAfterMessage(const SendsAfterMessage&) = delete;
    SendsAfterMessage& operator=(const SendsAfterMessage&) = delete;

    // False when this thread handles no request: the caller sends at once.
    static bool hold(std::shared_ptr<Connection> connection, const wire::EncodedHeader& header, const uint8_t* data,
                     size_t length, std::shared_ptr<Request> keepAlive)
    {
        if (!current_)
            return false;
        current_->answers_.push_back({std::move(connection), std::move(keepAlive), header, data, length});
        return true;
    }

private:
    // The header is copied, but data only points into the request's buffer, so the answer must
    // keep that request alive until it is sent.
    struct Answer {
        std::shared_ptr<Connection> connection;
        std::shared_ptr<Request> keepAlive;  // owns data
        wire::EncodedHeader header;
        const uint8_t* data;
        size_t length;
    };
    static thread_local SendsAfterMessage* current_;
    std::vector<Answer> answers_;
};

thread_local SendsAfterMessage* SendsAfterMessage::current_ = nullptr;

Connection::Connection(DeviceState& device, int fd)
    : device_(device), fd_(fd), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{ }

// run() sets fd_ to -1 when it closes the socket, so the close here is for a connection whose
// run() did not get that far.
Connection::~Connection()
{
    if (fd_ >= 0)
        close(fd_);
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

// Shuts the socket down but leaves the descriptor open: poll() in run() wakes up, and the number
// cannot be reused while that thread still works with it. The lock and the check keep this clear
// of the close at the end of run().
void Connection::disconnect()
{
    std::lock_guard lock(writeMutex_);
    if (fd_ >= 0)
        shutdown(fd_, SHUT_RDWR);
}

void Connection::run()
{
    // Without its wake-up a connection would keep answers that arrive while
    // it waits until the client sends again: it is not served at all.
    if (wakeFd_ < 0)
        logHostProblem("dropped a client: the host has no descriptor left to wake its connection");
    while (wakeFd_ >= 0) {
        bool wantWrite = false;
        {
            std::lock_guard lock(writeMutex_);
            wantWrite = !backlog_.empty();
        }
        // POLLOUT is asked for only with a backlog, since a writable socket would otherwise make
        // poll() return at once, over and over. If a backlog starts after the check above, send()
        // has already raised wakeFd_, so this poll() returns and the next round asks for POLLOUT.
        pollfd fds[2] = {{fd_, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0}, {wakeFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // One read sets the counter back to zero, however many wake-ups have added up. Left
        // unread, it would keep poll() from waiting.
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t ignored = read(wakeFd_, &count, sizeof count);
        }
        if (fds[0].revents & POLLOUT)
            flushBacklog();
        // A hang-up or error also leads to a read: recv() first hands over what is still buffered
        // and then reports the end.
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !readMessages())
            break;
    }
    tearDown();
    std::lock_guard lock(writeMutex_);
    close(fd_);
    fd_ = -1;
}

// One receive takes what the client has sent, often several requests;
// only the part of a long request that is still on its way is received
// straight into its payload.
bool Connection::readMessages()
{
    // Moves the start of an unfinished header to the front. The loop below stops only with less
    // than a header left, so at most 31 bytes move. With 100 bytes received and two messages of 40
    // handled, 20 bytes move to offset 0 and the next receive continues at offset 20.
    if (inboxStart_ > 0) {
        std::memmove(inbox_.data(), inbox_.data() + inboxStart_, inboxEnd_ - inboxStart_);
        inboxEnd_ -= inboxStart_;
        inboxStart_ = 0;
    }
    const ssize_t got = recv(fd_, inbox_.data() + inboxEnd_, inbox_.size() - inboxEnd_, MSG_DONTWAIT);
    if (got == 0)
        return false;
    // Nothing to read right now is no reason to drop the client; run() polls again.
    if (got < 0)
        return errno == EINTR || errno == EAGAIN;
    inboxEnd_ += size_t(got);
    while (inboxEnd_ - inboxStart_ >= wire::kHeaderSize) {
        // One collector per message, so its answers go out before the next message is handled.
        // They are also sent when handleMessage() fails, as the destructor runs on that return
        // too.
        const SendsAfterMessage answers;
        if (!handleMessage())
            return false;
    }
    return true;
}

bool Connection::handleMessage()
{
    const auto header = wire::decode(inbox_.data() + inboxStart_);
    inboxStart_ += wire::kHeaderSize;
    // The lengths are the client's claim, so both limits are checked before any payload is
    // allocated.
    if (header.inputLength > wire::kMaxPayload || header.outputLength > wire::kMaxPayload)
        return refuse("a request larger than the host takes");
    if (heldBytes() + header.inputLength > kMaxHeldBytes)
        return refuse("more requests and unread answers than the host holds for one client");
    {
        std::lock_guard lock(mutex_);
        // inFlight_ is keyed by this id: a second request under it would replace the first, whose
        // completion would then take out the wrong entry.
        if (inFlight_.count(header.requestId))
            return refuse("a request id that is still in use");
    }
    // Takes no more than this message's share of the inbox, so a following message stays in place.
    // For an input of 100 bytes with 60 in the inbox, 60 are copied and the other 40 are received
    // straight into the payload.
    const size_t buffered = std::min<size_t>(header.inputLength, inboxEnd_ - inboxStart_);
    std::vector<uint8_t> payload(inbox_.data() + inboxStart_, inbox_.data() + inboxStart_ + buffered);
    inboxStart_ += buffered;
    if (buffered < header.inputLength) {
        payload.resize(header.inputLength);
        if (!wire::receiveAll(fd_, payload.data() + buffered, payload.size() - buffered))
            return false;
    }
    switch (wire::Kind(header.kind)) {
    case wire::Kind::Create:
        handleCreate(header, std::move(payload));
        return true;
    case wire::Kind::DeviceControl:
        handleDeviceControl(header, std::move(payload));
        return true;
    case wire::Kind::Close:
        handleClose(header);
        return true;
    case wire::Kind::HostControl:
        handleHostControl(header);
        return true;
    default:
        return refuse("a request of an unknown kind");
    }
}

// Charges further bytes to both the request and the connection, so that requestCompleted() can
// give back the same sum. Above the limit it only shuts the socket down; the request stays as it
// is until run() notices the end and tears the connection down.
void Connection::holdMore(Request& request, size_t bytes)
{
    request.state().heldBytes += bytes;
    if ((requestBytes_ += bytes) > kMaxHeldBytes) {
        logHostProblem("dropped a client that asked for more room than the host holds for one client");
        disconnect();
    }
}

// Takes writeMutex_, so it must not be called with that lock held; send() therefore adds up the
// same sum itself.
size_t Connection::heldBytes()
{
    std::lock_guard lock(writeMutex_);
    return requestBytes_ + backlog_.size();
}

bool Connection::refuse(const char* what)
{
    logHostProblem(std::string("dropped a client that sent ") + what);
    return false;
}

// Enters the request in inFlight_ before the driver sees it, because the driver may complete it
// before its callback returns. The request gets only a weak reference to the connection; a shared
// one would form a cycle through inFlight_.
std::shared_ptr<Request> Connection::makeRequest(RequestState::Kind kind, const wire::MessageHeader& header,
                                                 std::vector<uint8_t> input, std::shared_ptr<FileRecord> file)
{
    requestBytes_ += input.size();
    auto request = std::make_shared<Request>(
        std::make_unique<RequestState>(kind, header, std::move(input), std::move(file), weak_from_this()));
    request->state().heldBytes = request->state().inputLength;
    std::lock_guard lock(mutex_);
    inFlight_[header.requestId] = request;
    return request;
}

// The file enters files_ only when the create completes with success, in requestCompleted(). A
// successful admitFile() is matched by one fileClosed(), there if the create fails or else in
// closeFile().
void Connection::handleCreate(const wire::MessageHeader& header, std::vector<uint8_t> payload)
{
    if (!device_.admitFile()) {
        sendCompletion(header.requestId, 0, STATUS_DEVICE_REMOVED, 0, nullptr, 0);
        return;
    }
    uint32_t fileId = 0;
    {
        std::lock_guard lock(mutex_);
        fileId = nextFileId_++;
    }
    auto file = std::make_shared<FileRecord>(fileId, *device_.device, std::string(payload.begin(), payload.end()));
    auto request = makeRequest(RequestState::Kind::Create, header, {}, file);
    if (device_.files.create)
        device_.files.create(*device_.device, *request, file->object);
    else
        request->complete(STATUS_SUCCESS);
}

void Connection::handleDeviceControl(const wire::MessageHeader& header, std::vector<uint8_t> payload)
{
    std::shared_ptr<FileRecord> file;
    {
        std::lock_guard lock(mutex_);
        if (auto found = files_.find(header.fileId); found != files_.end())
            file = found->second;
    }
    if (!file) {
        sendCompletion(header.requestId, header.fileId, STATUS_INVALID_HANDLE, 0, nullptr, 0);
        return;
    }
    // Counted before the dispatch, as the request may end inside it. requestCompleted() takes the
    // count back, and closeFile() waits for it.
    file->requestStarted();
    auto request = makeRequest(RequestState::Kind::DeviceControl, header, std::move(payload), file);
    // Ends through complete(), unlike the unknown file above, because the request is already
    // counted and in flight.
    if (!device_.queue) {
        request->complete(STATUS_INVALID_DEVICE_REQUEST);
        return;
    }
    device_.queue->state().dispatch(request);
}

// The file leaves files_ first, so a later request with its id gets STATUS_INVALID_HANDLE and
// tearDown() does not close it again. The client's next messages wait until the close is done.
void Connection::handleClose(const wire::MessageHeader& header)
{
    std::shared_ptr<FileRecord> file;
    {
        std::lock_guard lock(mutex_);
        if (auto found = files_.find(header.fileId); found != files_.end()) {
            file = found->second;
            files_.erase(found);
        }
    }
    if (!file) {
        sendCompletion(header.requestId, header.fileId, STATUS_INVALID_HANDLE, 0, nullptr, 0);
        return;
    }
    closeFile(file);
    sendCompletion(header.requestId, header.fileId, STATUS_SUCCESS, 0, nullptr, 0);
}

void Connection::handleHostControl(const wire::MessageHeader& header)
{
    // Stays the answer for a command code that no case handles.
    NTSTATUS status = STATUS_INVALID_PARAMETER;
    switch (wire::HostCommand(header.controlCode)) {
    case wire::HostCommand::Suspend:
        status = device_.suspend();
        break;
    case wire::HostCommand::Resume:
        status = device_.resume();
        break;
    case wire::HostCommand::SurpriseRemoval:
        status = device_.surpriseRemove();
        break;
    case wire::HostCommand::RestartBoard:  // the host's, not a device's
        break;
    }
    sendCompletion(header.requestId, 0, status, 0, nullptr, 0);
}

// As when the last handle of a file goes: clean-up lets the driver end the
// file's pending work, close follows once every request has ended.
void Connection::closeFile(const std::shared_ptr<FileRecord>& file)
{
    if (device_.queue)
        device_.queue->state().cancelHeld(*file);
    if (device_.files.cleanup)
        device_.files.cleanup(file->object);
    // Blocks this connection's thread until the last request of the file has completed, so the
    // driver's cleanup must not leave one pending for good.
    file->waitUntilIdle();
    if (device_.files.close)
        device_.files.close(file->object);
    device_.fileClosed();
}

// The client is gone: its requests are cancelled as for a dying thread, then
// its files are cleaned up and closed. A create still running may add a
// file meanwhile, hence the loop.
void Connection::tearDown()
{
    {
        // The client's calls fail at once, not when the clean-up is over.
        std::lock_guard lock(writeMutex_);
        // From here on send() drops its data, so requests cancelled below complete in the usual
        // way without writing to the socket.
        dead_ = true;
        backlog_.clear();
        shutdown(fd_, SHUT_RDWR);
    }
    for (;;) {
        // Works on a copy without holding mutex_, because a cancelled request may complete right
        // here, and requestCompleted() takes that lock.
        for (const auto& request : inFlightRequests())
            request->state().cancel(*request);
        std::map<uint32_t, std::shared_ptr<FileRecord>> files;
        {
            std::lock_guard lock(mutex_);
            // Taken out under the lock but closed outside it: closeFile() waits for completions
            // that need mutex_ themselves.
            files.swap(files_);
        }
        for (const auto& [id, file] : files)
            closeFile(file);
        std::unique_lock lock(mutex_);
        inFlightChanged_.wait(lock, [this] { return inFlight_.empty(); });
        if (files_.empty())
            return;
    }
}

std::vector<std::shared_ptr<Request>> Connection::inFlightRequests()
{
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Request>> requests;
    for (const auto& [id, request] : inFlight_)
        requests.push_back(request);
    return requests;
}

std::shared_ptr<Request> Connection::takeInFlight(uint32_t requestId)
{
    std::lock_guard lock(mutex_);
    auto found = inFlight_.find(requestId);
    if (found == inFlight_.end())
        return nullptr;
    auto request = found->second;
    inFlight_.erase(found);
    return request;
}

// Runs on whichever thread completes the request. The order matters: the id and the held bytes are
// released, a new file is registered, the answer is sent, and only then is the file told that its
// request has ended.
void Connection::requestCompleted(Request& request, NTSTATUS status)
{
    auto& state = request.state();
    // The id is free before the answer goes out, so the client may reuse it as soon as it reads
    // the answer. The reference keeps the buffer alive even when the answer is held back.
    const auto keepAlive = takeInFlight(state.requestId);
    // Given back before the send, or the limit check in send() would count the request on top of
    // its own answer.
    requestBytes_ -= state.heldBytes;
    if (state.queue)
        state.queue->requestEnded(request);

    uint32_t fileId = state.file ? state.file->id : 0;
    // The file is registered before its id is sent, so the client's first request with that id
    // finds it.
    if (state.kind == RequestState::Kind::Create) {
        if (NT_SUCCESS(status)) {
            std::lock_guard lock(mutex_);
            files_[state.file->id] = state.file;
        } else {
            device_.fileClosed();
            fileId = 0;
        }
    }
    // A status with the top bit set, such as STATUS_BUFFER_OVERFLOW, counts as failure here and
    // returns neither a count nor data.
    const size_t information = NT_SUCCESS(status) ? state.information : 0;
    // The payload is cut to the client's room and the buffer, but the count is not: with
    // information 20, room for 16 and a buffer of 64, 16 bytes follow a header that reports 20.
    sendCompletion(state.requestId, fileId, status, information, state.buffer.data(),
                   std::min({information, state.outputLength, state.buffer.size()}), keepAlive);

    // Comes after the answer has been sent or queued, so the reply to a Close cannot overtake that
    // of the file's last request.
    if (state.kind == RequestState::Kind::DeviceControl)
        state.file->requestEnded();
    std::lock_guard lock(mutex_);
    inFlightChanged_.notify_all();
}

void Connection::sendCompletion(uint32_t requestId, uint32_t fileId, NTSTATUS status, size_t information,
                                const uint8_t* data, size_t length, std::shared_ptr<Request> keepAlive)
{
    wire::MessageHeader header;
    header.kind = uint32_t(wire::Kind::Completion);
    header.requestId = requestId;
    header.fileId = fileId;
    header.outputLength = uint32_t(length);
    header.status = uint32_t(status);
    header.information = uint32_t(information);
    auto encoded = wire::encode(header);
    // Data that nothing keeps alive must be sent before this call returns, so such an answer is
    // not held back.
    const bool dataOwned = length == 0 || keepAlive;
    if (dataOwned && SendsAfterMessage::hold(shared_from_this(), encoded, data, length, std::move(keepAlive)))
        return;
    iovec parts[2] = {{encoded.data(), encoded.size()}, {const_cast<uint8_t*>(data), length}};
    send(parts);
}

// Completions come from the driver's threads, often with its locks held:
// they never wait for a slow client, whatever the socket does not take now
// waits in the backlog for this connection's thread.
void Connection::send(iovec (&parts)[2])
{
    std::lock_guard lock(writeMutex_);
    if (dead_)
        return;
    size_t total = parts[0].iov_len + parts[1].iov_len;
    // Writes directly only when nothing is waiting; otherwise this answer would overtake older
    // ones or land in the middle of a half-sent one.
    if (backlog_.empty()) {
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = parts[1].iov_len ? 2 : 1;
        ssize_t sent;
        do
            sent = sendmsg(fd_, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        // With a header of 32 bytes, a payload of 100 and 50 sent, the header is used up, the
        // payload moves on by 18 and 82 bytes remain. After a failed send both parts stay whole
        // and go to the backlog.
        if (sent > 0) {
            // What did not fit stays for the backlog.
            for (auto& part : parts) {
                const size_t taken = std::min(size_t(sent), part.iov_len);
                part.iov_base = static_cast<uint8_t*>(part.iov_base) + taken;
                part.iov_len -= taken;
                sent -= ssize_t(taken);
            }
            total = parts[0].iov_len + parts[1].iov_len;
        }
        if (total == 0)
            return;
    }
    // Only the unsent rest counts, together with the older backlog and the bytes held for
    // requests.
    if (backlog_.size() + requestBytes_ + total > kMaxHeldBytes) {
        // A client that does not read its answers: dropped, not waited for.
        dead_ = true;
        backlog_.clear();
        shutdown(fd_, SHUT_RDWR);
        return;
    }
    for (const auto& part : parts)
        backlog_.append(static_cast<const char*>(part.iov_base), part.iov_len);
    // Wakes run(), which may be in a poll() that does not ask for POLLOUT yet.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = write(wakeFd_, &one, sizeof one);
}

// Holds writeMutex_ throughout, so no answer is written between two pieces of the backlog. When
// the socket takes no more, the rest stays and run() asks for POLLOUT again.
void Connection::flushBacklog()
{
    std::lock_guard lock(writeMutex_);
    while (!backlog_.empty()) {
        const ssize_t n = ::send(fd_, backlog_.data(), backlog_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        backlog_.erase(0, size_t(n));
    }
}

}  // namespace wdf
