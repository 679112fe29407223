// The host's control socket: commands that concern the host's boards as a
// whole, such as a board's restart by the device manager.
#include "event_log.h"
#include "host.h"

#include "wdfhost/wire_socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wdf {
namespace {

// A board's instance path is short; anything longer is not one.
constexpr uint32_t kMaxControlPayload = 1024;

constexpr const char* kEnumKeyPath = "System\\CurrentControlSet\\Enum\\";

bool sameUser(int fd)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid();
}

}  // namespace

void Host::startControl()
{
    const auto path = runtimeFolder_ / wire::kHostControlSocket;
    sockaddr_un address;
    if (!wire::socketAddress(path, address))
        return;
    unlink(path.c_str());
    // Non-blocking: a client that left before it was taken must not hold up
    // the host's main loop.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        fchmodat(AT_FDCWD, path.c_str(), 0600, 0) != 0 || listen(fd, 8) != 0) {
        logHostProblem("cannot listen on " + path.string() + ": " + std::strerror(errno));
        if (fd >= 0)
            close(fd);
        return;
    }
    controlFd_ = fd;
}

void Host::stopControl()
{
    if (controlFd_ < 0)
        return;
    close(controlFd_);
    controlFd_ = -1;
    unlink((runtimeFolder_ / wire::kHostControlSocket).c_str());
}

// The main loop calls this when the control socket has a client waiting;
// one command at a time, since a restart is short.
void Host::serveControlClient()
{
    const int fd = accept4(controlFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    if (sameUser(fd)) {
        const timeval limit{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        answerControl(fd);
    } else {
        logHostProblem("refused a control client of another user");
    }
    close(fd);
}

void Host::answerControl(int fd)
{
    uint8_t bytes[wire::kHeaderSize];
    if (!wire::receiveAll(fd, bytes, sizeof bytes))
        return;
    const wire::MessageHeader request = wire::decode(bytes);
    if (request.inputLength > kMaxControlPayload)
        return;
    std::string payload(request.inputLength, '\0');
    if (!wire::receiveAll(fd, payload.data(), payload.size()))
        return;
    NTSTATUS status = STATUS_INVALID_PARAMETER;
    if (request.kind == uint32_t(wire::Kind::HostControl) &&
        request.controlCode == uint32_t(wire::HostCommand::RestartBoard) && !payload.empty())
        status = restartBoard(kEnumKeyPath + payload);
    wire::MessageHeader answer;
    answer.kind = uint32_t(wire::Kind::Completion);
    answer.requestId = request.requestId;
    answer.status = uint32_t(status);
    const auto encoded = wire::encode(answer);
    wire::sendAll(fd, encoded.data(), encoded.size());
}

}  // namespace wdf
