/*
 * Moves bytes between a context and its gateway socket, with poll bounding each wait and the
 * transfers themselves non-blocking. Received bytes pass through the context's rxBuffer, from
 * which whole records are cut: the four-byte magic decides how much more to read. That buffer
 * keeps what earlier reads left over, so a socket's records must be read in sequence through the
 * same context.
 */
#include "wire.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace vylaneth {
namespace {

int waitFor(int socket, short events, int timeoutMs)
{
    pollfd descriptor{socket, events, 0};
    for (;;) {
        const int ready = ::poll(&descriptor, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ready;
        // A hang-up or socket error also counts as ready, so that the send or recv that follows
        // reports it.
        return (descriptor.revents & (events | POLLHUP | POLLERR)) ? 1 : -1;
    }
}

void noteTime(CanEthContext& context, uint64_t CanEthContext::*field)
{
    Locked guard(context.timeLock);
    context.*field = now();
}

// Reads exactly size bytes; the first read's timeout answer 0 only when
// nothing at all arrived.
long readExactly(CanEthContext& context, int socket, uint8_t* buffer, size_t size, int timeoutMs, bool firstMayTimeOut)
{
    size_t done = 0;
    while (done < size) {
        // The socket is read only once the buffer is drained: one recv may bring several records,
        // and the surplus waits here for the next call.
        if (context.rxBegin == context.rxEnd) {
            const long got = recvTimed(timeoutMs, socket, context.rxBuffer, sizeof context.rxBuffer);
            // Running dry inside a record gives -2, not 0: the bytes already taken are gone, and a
            // retry would start in mid-record.
            if (got == 0)
                return done == 0 && firstMayTimeOut ? 0 : -2;
            if (got < 0)
                return -1;
            context.rxBegin = 0;
            context.rxEnd = size_t(got);
        }
        const size_t take = std::min(size - done, context.rxEnd - context.rxBegin);
        std::memcpy(buffer + done, context.rxBuffer + context.rxBegin, take);
        context.rxBegin += take;
        done += take;
    }
    return long(done);
}

}  // namespace

long sendTimed(int timeoutMs, int socket, CanEthContext& context, const uint8_t* bytes, size_t length)
{
    const int ready = waitFor(socket, POLLOUT, timeoutMs);
    if (ready <= 0)
        return ready;
    const ssize_t sent = ::send(socket, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    noteTime(context, &CanEthContext::lastSend);
    return sent;
}

size_t sendAllTimed(int timeoutMs, int socket, CanEthContext& context, const uint8_t* bytes, size_t length,
                    bool& failed)
{
    failed = false;
    const uint64_t deadline = now() + uint64_t(timeoutMs) * 1000000;
    size_t done = 0;
    while (done < length) {
        const uint64_t current = now();
        if (current >= deadline)
            break;
        // Rounds the remaining time up: 400000 ns becomes 1 ms, not a zero timeout that would spin
        // until the deadline.
        const long sent =
            sendTimed(int((deadline - current + 999999) / 1000000), socket, context, bytes + done, length - done);
        if (sent < 0) {
            failed = true;
            break;
        }
        done += size_t(sent);
    }
    return done;
}

long recvTimed(int timeoutMs, int socket, uint8_t* buffer, size_t size)
{
    const int ready = waitFor(socket, POLLIN, timeoutMs);
    if (ready <= 0)
        return ready;
    for (;;) {
        const ssize_t got = ::recv(socket, buffer, size, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        // A recv of 0 is a closed peer and must not pass for the timeout's 0.
        return got <= 0 ? -1 : long(got);
    }
}

long recvGatewayFrame(CanEthContext& context, int socket, uint8_t* buffer, int timeoutMs)
{
    const long first = readExactly(context, socket, buffer, 4, timeoutMs, true);
    if (first <= 0)
        return first;
    const uint32_t magic = get32(buffer);
    long size = 0;
    if (magic == kMagicCommand) {
        if (readExactly(context, socket, buffer + 4, kCmdHeaderSize - 4, timeoutMs, false) < 0)
            return -1;
        const uint32_t length = get32(buffer + kCmdLength);
        // Checked before the payload is read, because the length comes from the wire and the
        // caller's buffer holds only kMaxPayload bytes after the header.
        if (length > uint32_t(kMaxPayload))
            return -1;
        if (length && readExactly(context, socket, buffer + kCmdHeaderSize, length, timeoutMs, false) < 0)
            return -1;
        size = kCmdHeaderSize + long(length);
    } else if (magic == kMagicFromGateway) {
        if (readExactly(context, socket, buffer + 4, kFrameRecordSize - 4, timeoutMs, false) < 0)
            return -1;
        size = kFrameRecordSize;
    } else {
        return -1;
    }
    noteTime(context, &CanEthContext::lastReceive);
    return size;
}

}  // namespace vylaneth
