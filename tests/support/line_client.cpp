/*
 * Talks to a line server over one blocking TCP socket and keeps bytes that arrive beyond the
 * current line in received_ for the next line() call. ask() is a send() followed by a line(), so
 * an answer matches its command only while no earlier line is left unread. closedByServer() reads
 * the socket directly and throws the bytes away, so it belongs at the end of a conversation.
 */
#include "testsupport/line_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvek::test {
namespace {

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

LineClient::LineClient(std::uint16_t port) : socket_(::socket(AF_INET, SOCK_STREAM, 0))
{
    const sockaddr_in address = loopback(port);
    connected_ = ::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const timeval limit{60, 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

LineClient::~LineClient()
{
    close();
}

bool LineClient::send(const std::string& bytes) const
{
    // MSG_NOSIGNAL makes a write to a closed connection return false instead of ending the test
    // with SIGPIPE.
    return ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

std::string LineClient::line()
{
    for (;;) {
        const auto end = received_.find("\r\n");
        if (end != std::string::npos) {
            std::string text = received_.substr(0, end);
            // With "OK\r\nNEXT" received, "OK" is returned and "NEXT" stays for the next call.
            received_.erase(0, end + 2);
            return text;
        }
        char buffer[4096];
        const ssize_t count = ::recv(socket_, buffer, sizeof buffer, 0);
        // The end of the connection, an error and the time-out all give ""; an unfinished line
        // stays in received_.
        if (count <= 0)
            return "";
        received_.append(buffer, std::size_t(count));
    }
}

std::string LineClient::ask(const std::string& command)
{
    send(command + "\r\n");
    return line();
}

bool LineClient::closedByServer()
{
    char buffer[256];
    ssize_t count = 0;
    while ((count = ::recv(socket_, buffer, sizeof buffer, 0)) > 0) { }
    // 0 is an orderly close; a time-out or a reset gives -1 and therefore false.
    return count == 0;
}

void LineClient::close()
{
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
}

std::uint16_t freeLoopbackPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // Binding to port 0 lets the kernel choose a free port, which getsockname() then writes into
    // address.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    const bool bound = ::bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(probe);
    return bound ? ntohs(address.sin_port) : 0;
}

}  // namespace orvek::test
