#include "wdfhost/control.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace wdf {

NTSTATUS sendHostCommand(const std::filesystem::path& socket, wire::HostCommand command)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket.string().size() >= sizeof address.sun_path)
        return STATUS_OBJECT_NAME_INVALID;
    std::strcpy(address.sun_path, socket.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return STATUS_INSUFFICIENT_RESOURCES;
    NTSTATUS status = STATUS_NO_SUCH_DEVICE;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        wire::MessageHeader header;
        header.kind = uint32_t(wire::Kind::HostControl);
        header.requestId = 1;
        header.controlCode = uint32_t(command);
        const auto request = wire::encode(header);
        uint8_t answer[wire::kHeaderSize];
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size()) &&
            recv(fd, answer, sizeof answer, MSG_WAITALL) == ssize_t(sizeof answer))
            status = NTSTATUS(wire::decode(answer).status);
    }
    close(fd);
    return status;
}

}  // namespace wdf
