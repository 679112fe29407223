#pragma once

#include <cstddef>
#include <filesystem>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/un.h>

// Blocking I/O on device sockets, for the host and its clients alike.
namespace wdf::wire {

// The address of a socket file; false when the path is too long for one.
bool socketAddress(const std::filesystem::path& socket, sockaddr_un& address);

// A connected stream socket (close-on-exec), or -1 with errno set: ENOENT
// or ECONNREFUSED when nothing listens there, ENAMETOOLONG for a path too
// long for a socket, EAGAIN when the listener does not take the connection
// within the limit (none when zero), ELOOP when the socket is a link.
int connectSocket(const std::filesystem::path& socket, timeval limit = {});

// Reads exactly length bytes; false when the connection ended first.
bool receiveAll(int fd, void* data, size_t length);

// Writes every part, going on after short writes (parts are used up on the
// way); false when the connection is gone. Never raises SIGPIPE.
bool sendAll(int fd, iovec* parts, size_t count);
bool sendAll(int fd, const void* data, size_t length);

}  // namespace wdf::wire
