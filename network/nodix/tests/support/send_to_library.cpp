/*
 * Sends one datagram, which may be empty, to port 3678 on the loopback through a short-lived UDP
 * socket whose source port the kernel picks.
 */
#include "nodix_network_test.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

namespace nodixtest {

void sendToLibrary(const std::vector<uint8_t>& datagram)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(3678);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    ::close(s);
}

}  // namespace nodixtest
