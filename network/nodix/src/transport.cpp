/*
 * Sends broadcasts and receives datagrams over a set of UDP sockets. Receiving alternates between
 * two steps whose state is kept across calls: a wait marks the sockets with input, then each later
 * call serves one marked socket until no mark is left. The marks run parallel to the sockets and,
 * like the buffer, have no lock, so only one thread at a time may receive.
 */
#include "transport.h"

#include "diagnostics.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>

namespace nodix {
namespace {

constexpr int kWaitFailurePauseMs = 500;

int switchOn(int socket, int option)
{
    const int on = 1;
    return setsockopt(socket, SOL_SOCKET, option, &on, sizeof on);
}

sockaddr_in endpoint(in_addr address, uint16_t port)
{
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr = address;
    where.sin_port = htons(port);
    return where;
}

// Creates and binds the socket of one adapter, or returns the result code.
int openSocket(const NodixAdapter& adapter, int& socketOut)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        printError(errno, "socket()");
        return NODIX_SOCKET;
    }
    // Handed out before the remaining steps, so that open can record the descriptor and close it
    // even if one of them fails.
    socketOut = s;
    if (switchOn(s, SO_BROADCAST) != 0) {
        printError(errno, "setsockopt(SO_BROADCAST)");
        return NODIX_SOCKET_OPTION;
    }
    // Has to come before bind, which would otherwise run without it.
    if (switchOn(s, SO_REUSEADDR) != 0) {
        printError(errno, "setsockopt(SO_REUSEADDR)");
        return NODIX_SOCKET_OPTION;
    }
    const sockaddr_in local = endpoint(adapter.address, kClientPort);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // Saved at once, because the calls that build the message may change errno.
        const int error = errno;
        char dotted[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &adapter.address, dotted, sizeof dotted);
        printError(error, ("bind(" + adapter.description + ":" + dotted + ")").c_str());
        return NODIX_BIND;
    }
    return NODIX_OK;
}

}  // namespace

Transport::~Transport()
{
    close();
}

int Transport::open(const std::vector<NodixAdapter>& adapters)
{
    for (const NodixAdapter& adapter : adapters) {
        int s = -1;
        const int result = openSocket(adapter, s);
        if (s >= 0)
            sockets_.push_back(s);
        if (result != NODIX_OK) {
            close();
            return result;
        }
    }
    readable_.assign(sockets_.size(), false);
    return NODIX_OK;
}

void Transport::close()
{
    for (int s : sockets_)
        ::close(s);
    sockets_.clear();
    readable_.clear();
}

void Transport::sendToAll(std::span<const uint8_t> datagram)
{
    const sockaddr_in everyone = endpoint(in_addr{htonl(INADDR_BROADCAST)}, kDevicePort);
    for (int s : sockets_) {
        // A failure on one adapter is printed and the others still get the datagram.
        if (::sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&everyone),
                     sizeof everyone) < 0)
            printError(errno, "sendto(A)");
    }
}

Transport::Received Transport::receive(int timeoutMs)
{
    // With 0 poll would return at once, and with a negative value it would wait without limit.
    timeoutMs = std::max(timeoutMs, 1);
    if (sockets_.empty()) {
        // Takes the place of the wait, so a caller's loop does not spin when there are no sockets.
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return {};
    }
    const auto next = std::find(readable_.begin(), readable_.end(), true);
    // A mark is good for one datagram; if more are queued, the next poll marks the socket again.
    if (next != readable_.end()) {
        *next = false;
        const int s = sockets_[static_cast<size_t>(next - readable_.begin())];
        // MSG_TRUNC reports a datagram's whole length, so an oversized one is
        // recognised and dropped rather than taken in part.
        const ssize_t length = ::recv(s, buffer_.data(), buffer_.size(), MSG_DONTWAIT | MSG_TRUNC);
        // Readiness can be gone by the time of the read, which counts as nothing yet and not as a
        // failure.
        if (length < 0)
            return {errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -errno, {}};
        // A 600-byte datagram exceeds the 512-byte buffer and yields a positive result with an
        // empty span.
        if (static_cast<size_t>(length) > buffer_.size())
            return {1, {}};
        // The span points into buffer_, so it holds only until the next receive.
        return {1, std::span<const uint8_t>(buffer_.data(), static_cast<size_t>(length))};
    }
    std::vector<pollfd> waits;
    for (int s : sockets_)
        waits.push_back({s, POLLIN, 0});
    const int ready = ::poll(waits.data(), waits.size(), timeoutMs);
    if (ready < 0) {
        const int error = errno;
        // A failed poll may return at once; the pause keeps a retrying caller from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitFailurePauseMs));
        return {-error, {}};
    }
    for (size_t i = 0; i < waits.size(); ++i)
        readable_[i] = (waits[i].revents & POLLIN) != 0;
    return {ready, {}};
}

}  // namespace nodix
