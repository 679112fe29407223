#include "host_link.h"

#include "result_map.h"

#include "wdfhost/wire_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vylan {
namespace {

// How long the host may take to accept, and to go on with an answer it has
// begun; a host that stalls longer is taken for gone.
constexpr timeval kStallLimit{10, 0};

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
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &kStallLimit, sizeof kStallLimit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kStallLimit, sizeof kStallLimit);
    return std::shared_ptr<HostLink>(new HostLink(fd));
}

HostLink::HostLink(int fd) : fd_(fd)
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
        const bool connected = !answerReady(deadline) || readCompletion(waiter);
        lock.lock();
        reading_ = false;
        if (!connected)
            fail();
    }
    if (!reading_ && !waiters_.empty())
        waiters_.begin()->second->wake.notify_one();
    if (!waiter.readAside.empty())
        std::memcpy(output, waiter.readAside.data(), waiter.readAside.size());
    return waiter.result;
}

bool HostLink::answerReady(Clock::time_point deadline) const
{
    // Only the start of an answer is waited for here: once it has begun,
    // the rest must follow within the stall limit.
    int timeout = -1;
    if (deadline != kNoDeadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        timeout = int(std::min<long long>(left, 60000));
    }
    pollfd socket{fd_, POLLIN, 0};
    const int ready = poll(&socket, 1, timeout);
    return ready > 0 || (ready < 0 && errno != EINTR);
}

bool HostLink::readCompletion(Waiter& self)
{
    uint8_t raw[wdf::wire::kHeaderSize];
    if (!wdf::wire::receiveAll(fd_, raw, sizeof raw))
        return false;
    const auto header = wdf::wire::decode(raw);
    if (header.kind != uint32_t(wdf::wire::Kind::Completion) || header.outputLength > wdf::wire::kMaxPayload)
        return false;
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
    if (own && wanted && !wdf::wire::receiveAll(fd_, self.output, wanted))
        return false;
    std::vector<uint8_t> aside(header.outputLength - (own ? wanted : 0));
    if (!aside.empty() && !wdf::wire::receiveAll(fd_, aside.data(), aside.size()))
        return false;
    if (!waiter)
        return true;
    std::lock_guard lock(mutex_);
    if (!own) {
        aside.resize(wanted);
        waiter->readAside = std::move(aside);
    }
    waiter->result = {header.status, header.fileId, header.information, wanted};
    waiter->done = true;
    waiters_.erase(header.requestId);
    waiter->wake.notify_one();
    return true;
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
