#include "host_link.h"

#include "result_map.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace vylan {
namespace {

bool receiveAll(int fd, void* data, size_t length)
{
    auto* bytes = static_cast<uint8_t*>(data);
    while (length > 0) {
        const ssize_t got = recv(fd, bytes, length, MSG_WAITALL);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        length -= size_t(got);
    }
    return true;
}

bool sendAll(int fd, iovec* parts, int count)
{
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = size_t(count);
    while (message.msg_iovlen > 0) {
        ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        while (message.msg_iovlen > 0 && size_t(sent) >= message.msg_iov->iov_len) {
            sent -= ssize_t(message.msg_iov->iov_len);
            ++message.msg_iov;
            --message.msg_iovlen;
        }
        if (message.msg_iovlen > 0) {
            message.msg_iov->iov_base = static_cast<uint8_t*>(message.msg_iov->iov_base) + sent;
            message.msg_iov->iov_len -= size_t(sent);
        }
    }
    return true;
}

}  // namespace

std::shared_ptr<HostLink> HostLink::connect(const std::filesystem::path& socket, int& error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    error = ENAMETOOLONG;
    if (socket.string().size() >= sizeof address.sun_path)
        return nullptr;
    std::strcpy(address.sun_path, socket.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = errno;
        close(fd);
        return nullptr;
    }
    return std::shared_ptr<HostLink>(new HostLink(fd));
}

HostLink::HostLink(int fd) : fd_(fd) {}

HostLink::~HostLink() { close(fd_); }

HostLink::Result HostLink::call(wdf::wire::Kind kind, uint32_t fileId, uint32_t controlCode, const void* input,
                                size_t inputLength, void* output, size_t outputLength)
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
        sent = sendAll(fd_, parts, inputLength ? 2 : 1);
    }
    if (!sent)
        shutdown(fd_, SHUT_RDWR);  // the reading fails and ends every call
    std::unique_lock lock(mutex_);
    while (!waiter.done) {
        if (reading_) {
            waiter.wake.wait(lock);
            continue;
        }
        reading_ = true;
        lock.unlock();
        const bool connected = readCompletion(waiter);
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

bool HostLink::readCompletion(Waiter& self)
{
    uint8_t raw[wdf::wire::kHeaderSize];
    if (!receiveAll(fd_, raw, sizeof raw))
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
    if (own && wanted && !receiveAll(fd_, self.output, wanted))
        return false;
    std::vector<uint8_t> aside(header.outputLength - (own ? wanted : 0));
    if (!aside.empty() && !receiveAll(fd_, aside.data(), aside.size()))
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
