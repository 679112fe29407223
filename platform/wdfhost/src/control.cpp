/*
 * Sends one command to a running host over its control socket and returns the status in the host's
 * answer. The call blocks; a failed send or receive gives the same status as an absent host.
 */
#include "wdfhost/control.h"

#include "wdfhost/wire_socket.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace wdf {

NTSTATUS sendHostCommand(const std::filesystem::path& socket, wire::HostCommand command, const std::string& payload)
{
    // A host that does not answer in time counts as none.
    const timeval limit{10, 0};
    const int fd = wire::connectSocket(socket, limit);
    if (fd < 0) {
        // The caller's own troubles, an overlong path or a shortage of descriptors or memory, get
        // their own statuses; anything else, such as a missing socket file, means no host.
        switch (errno) {
        case ENAMETOOLONG:
            return STATUS_OBJECT_NAME_INVALID;
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            return STATUS_INSUFFICIENT_RESOURCES;
        default:
            return STATUS_NO_SUCH_DEVICE;
        }
    }
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    wire::MessageHeader header;
    header.kind = uint32_t(wire::Kind::HostControl);
    header.requestId = 1;
    header.controlCode = uint32_t(command);
    header.inputLength = uint32_t(payload.size());
    auto request = wire::encode(header);
    iovec parts[] = {{request.data(), request.size()}, {const_cast<char*>(payload.data()), payload.size()}};
    uint8_t answer[wire::kHeaderSize];
    // Stays the result when the host closes the connection or the receive times out.
    NTSTATUS status = STATUS_NO_SUCH_DEVICE;
    if (wire::sendAll(fd, parts, 2) && wire::receiveAll(fd, answer, sizeof answer))
        status = NTSTATUS(wire::decode(answer).status);
    close(fd);
    return status;
}

}  // namespace wdf
