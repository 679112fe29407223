/*
 * Ties a descriptor, and the flock held through it, to the lifetime of an object.
 */
#include "win/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace win {

void UniqueFd::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

FileLock::FileLock(const std::filesystem::path& path, int flags, mode_t mode)
    : fd_(::open(path.c_str(), flags | O_CLOEXEC, mode))
{
    if (!fd_.valid()) {
        error_ = errno;
        return;
    }
    // A signal may interrupt the wait, which is then simply taken up again.
    while (::flock(fd_.get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            // Saved before reset, whose close may change errno.
            error_ = errno;
            fd_.reset();
            return;
        }
    }
    locked_ = true;
}

}  // namespace win
