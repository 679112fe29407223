#include "host_link.h"

#include "result_map.h"

#include "wdfhost/wire_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace vylan {
namespace {

// How long the host may take to accept a connection; a host that stalls
// longer is taken for gone.
constexpr timeval kStallLimit{10, 0};
// Receives wait at most a tick, so that a waiting caller sees its deadline
// pass; an answer that has begun may stall for kStallTicks of them.
constexpr timeval kReceiveTick{1, 0};

}  // namespace

std::shared_ptr<HostLink> HostLink::connect(const std::filesystem::path& socket, int& error)
{
    const int fd = wdf::wire::connectSocket(socket, kStallLimit);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != geteuid()) {
        close(fd);
        error = EPERM;
        return nullptr;
    }
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &kReceiveTick, sizeof kReceiveTick);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kStallLimit, sizeof kStallLimit);
    return std::shared_ptr<HostLink>(new HostLink(fd));
}

HostLink::HostLink(int fd) : fd_(fd), inbox_(kInboxSize)
{ }

HostLink::~HostLink()
{
    close(fd_);
}

HostLink::Result HostLink::call(wdf::wire::Kind kind, uint32_t fileId, uint32_t controlCode, const void* input,
                                size_t inputLength, void* output, size_t outputLength, Clock::time_point deadline)
{
    Waiter waiter;
    waiter.output = output;
    waiter.outputLength = outputLength;
    wdf::wire::MessageHeader header;
    header.kind = uint32_t(kind);
    header.requestId = nextRequestId_++;
    header.fileId = fileId;
    header.controlCode = controlCode;
    header.inputLength = uint32_t(inputLength);
    header.outputLength = uint32_t(outputLength);
    {
        std::lock_guard lock(mutex_);
        if (!alive_)
            return {kHostGoneStatus, 0, 0, 0};
        waiters_[header.requestId] = &waiter;
    }
    auto encoded = wdf::wire::encode(header);
    iovec parts[2] = {{encoded.data(), encoded.size()}, {const_cast<void*>(input), inputLength}};
    bool sent = false;
    {
        std::lock_guard lock(writeMutex_);
        sent = wdf::wire::sendAll(fd_, parts, 2);
    }
    if (!sent)
        shutdown(fd_, SHUT_RDWR);  // the reading fails and ends every call
    std::unique_lock lock(mutex_);
    while (!waiter.done) {
        if (Clock::now() >= deadline) {
            // Its answer, should it still come, is read aside and dropped.
            waiters_.erase(header.requestId);
            waiter.result = {VYLAN_SOCK_CMD_TIMEOUT, 0, 0, 0};
            break;
        }
        if (reading_) {
            waiter.wake.wait_until(lock, deadline);
            continue;
        }
        reading_ = true;
        lock.unlock();
        const Read read = readCompletion(waiter, deadline);
        lock.lock();
        reading_ = false;
        if (read == Read::Gone)
            fail();
    }
    if (!reading_ && !waiters_.empty())
        waiters_.begin()->second->wake.notify_one();
    if (!waiter.readAside.empty())
        std::memcpy(output, waiter.readAside.data(), waiter.readAside.size());
    return waiter.result;
}

// Answers are read in large pieces: one receive usually brings a whole
// answer (or several), and only the part of a long answer that is still on
// its way is received straight into its destination.
HostLink::Read HostLink::fill(Clock::time_point deadline, bool midAnswer)
{
    if (inboxStart_ == inboxEnd_)
        inboxStart_ = inboxEnd_ = 0;
    if (inboxEnd_ == inbox_.size()) {
        std::memmove(inbox_.data(), inbox_.data() + inboxStart_, inboxEnd_ - inboxStart_);
        inboxEnd_ -= inboxStart_;
        inboxStart_ = 0;
    }
    for (int stalls = 0;;) {
        const ssize_t got = recv(fd_, inbox_.data() + inboxEnd_, inbox_.size() - inboxEnd_, 0);
        if (got > 0) {
            inboxEnd_ += size_t(got);
            return Read::Done;
        }
        if (got == 0 || (errno != EINTR && errno != EAGAIN))
            return Read::Gone;
        if (errno == EINTR)
            continue;
        // The receive waited a tick of the socket's time-out.
        if (midAnswer ? ++stalls >= kStallTicks : Clock::now() >= deadline)
            return midAnswer ? Read::Gone : Read::TimedOut;
    }
}

HostLink::Read HostLink::take(void* destination, size_t length)
{
    auto* bytes = static_cast<uint8_t*>(destination);
    const size_t buffered = std::min(length, inboxEnd_ - inboxStart_);
    if (bytes && buffered)
        std::memcpy(bytes, inbox_.data() + inboxStart_, buffered);
    inboxStart_ += buffered;
    int stalls = 0;
    for (size_t done = buffered; done < length;) {
        if (!bytes) {
            // Nobody's bytes: through the inbox.
            if (const Read read = fill(kNoDeadline, true); read != Read::Done)
                return read;
            const size_t skipped = std::min(length - done, inboxEnd_ - inboxStart_);
            inboxStart_ += skipped;
            done += skipped;
            continue;
        }
        const ssize_t got = recv(fd_, bytes + done, length - done, MSG_WAITALL);
        if (got > 0)
            done += size_t(got);
        else if (got == 0 || (errno != EINTR && (errno != EAGAIN || ++stalls >= kStallTicks)))
            return Read::Gone;
    }
    return Read::Done;
}

HostLink::Read HostLink::readCompletion(Waiter& self, Clock::time_point deadline)
{
    while (inboxEnd_ - inboxStart_ < wdf::wire::kHeaderSize) {
        if (const Read read = fill(deadline, inboxEnd_ > inboxStart_); read != Read::Done)
            return read;
    }
    const auto header = wdf::wire::decode(inbox_.data() + inboxStart_);
    inboxStart_ += wdf::wire::kHeaderSize;
    if (header.kind != uint32_t(wdf::wire::Kind::Completion) || header.outputLength > wdf::wire::kMaxPayload)
        return Read::Gone;
    Waiter* waiter = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (auto found = waiters_.find(header.requestId); found != waiters_.end())
            waiter = found->second;
    }
    // Another caller may still be in its send, reading its input from the
    // very memory its answer goes to: its answer, like one nobody waits for
    // any more, is read aside.
    const size_t wanted = waiter ? std::min<size_t>(header.outputLength, waiter->outputLength) : 0;
    const bool own = waiter == &self;
    std::vector<uint8_t> aside(own ? 0 : wanted);
    if (const Read read = take(own ? self.output : aside.data(), wanted); read != Read::Done)
        return Read::Gone;
    if (const Read read = take(nullptr, header.outputLength - wanted); read != Read::Done)
        return Read::Gone;
    if (!waiter)
        return Read::Done;
    std::lock_guard lock(mutex_);
    if (!own)
        waiter->readAside = std::move(aside);
    waiter->result = {header.status, header.fileId, header.information, wanted};
    waiter->done = true;
    waiters_.erase(header.requestId);
    waiter->wake.notify_one();
    return Read::Done;
}

void HostLink::fail()
{
    alive_ = false;
    for (auto& [id, waiter] : waiters_) {
        waiter->result = {kHostGoneStatus, 0, 0, 0};
        waiter->done = true;
        waiter->wake.notify_one();
    }
    waiters_.clear();
}

}  // namespace vylan
