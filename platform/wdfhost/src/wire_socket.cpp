/*
 * Connects to Unix sockets and moves whole blocks of bytes over them. The transfer loops hide
 * short transfers and interrupted calls, and return true only when every byte went through. After
 * false an unknown part may have been transferred, so the stream's message boundaries are lost.
 */
#include "wdfhost/wire_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wdf::wire {

bool socketAddress(const std::filesystem::path& socket, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // An equal size is too long as well, since strcpy adds a zero: Linux's 108 bytes take a path
    // of 107.
    if (socket.native().size() >= sizeof address.sun_path)
        return false;
    std::strcpy(address.sun_path, socket.c_str());
    return true;
}

// Returns -1 with the reason in errno. The limit stays on the socket and bounds later sends too,
// but not receives.
int connectSocket(const std::filesystem::path& socket, timeval limit)
{
    sockaddr_un address;
    if (!socketAddress(socket, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // connect() would follow a link put in the socket's place.
    struct stat status { };
    if (lstat(socket.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        errno = ELOOP;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A listener whose backlog is full would keep connect() waiting.
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // close may change errno, which the caller reads.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool receiveAll(int fd, void* data, size_t length)
{
    auto* bytes = static_cast<uint8_t*>(data);
    while (length > 0) {
        // Even with MSG_WAITALL a signal can cut the read short, hence the loop. A result of 0
        // means the peer closed, which fails here because bytes are still due.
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

// Uses up the caller's parts: their pointers and lengths are advanced in place.
bool sendAll(int fd, iovec* parts, size_t count)
{
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    for (;;) {
        // With only empty parts left, sendmsg would return 0, which is taken as failure below.
        while (message.msg_iovlen > 0 && message.msg_iov->iov_len == 0) {
            ++message.msg_iov;
            --message.msg_iovlen;
        }
        if (message.msg_iovlen == 0)
            return true;
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that could end the
        // process.
        const ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // With parts of 16 and 100 bytes and 50 sent, the first is used up and the second goes on
        // at offset 34 with 66 left.
        for (size_t left = size_t(sent); left > 0;) {
            const size_t taken = std::min(left, message.msg_iov->iov_len);
            message.msg_iov->iov_base = static_cast<uint8_t*>(message.msg_iov->iov_base) + taken;
            message.msg_iov->iov_len -= taken;
            left -= taken;
            if (message.msg_iov->iov_len == 0) {
                ++message.msg_iov;
                --message.msg_iovlen;
            }
        }
    }
}

bool sendAll(int fd, const void* data, size_t length)
{
    iovec part{const_cast<void*>(data), length};
    return sendAll(fd, &part, 1);
}

}  // namespace wdf::wire
