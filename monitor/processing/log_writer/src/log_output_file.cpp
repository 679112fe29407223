/*
 * Wraps a POSIX file descriptor for writing, with an advisory lock and error texts built from
 * errno. Opening records whether the file was already there and how large it was, which later lets
 * the owner undo a failed start. Emptying and restoring work on the open descriptor, so they must
 * come before close.
 */
#include "log_output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace processing {

LogOutputFile::~LogOutputFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Reads errno, so it must be called before any other system call can change it.
std::string LogOutputFile::describe(const char* what) const
{
    return path_ + ": " + what + ": " + std::strerror(errno);
}

bool LogOutputFile::open(const std::string& path, bool append, std::string& error)
{
    path_ = path;
    // O_EXCL makes creation fail when the file exists, which tells a new file from an old one in a
    // single step. Only the EEXIST case goes on to open the existing file.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    existedBefore_ = fd < 0 && errno == EEXIST;
    if (existedBefore_)
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (append ? O_APPEND : 0));
    if (fd < 0) {
        error = describe("cannot open");
        return false;
    }
    // LOCK_NB refuses at once instead of waiting for the other holder. The lock goes away when the
    // descriptor is closed.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = describe("in use by another writer");
        ::close(fd);
        return false;
    }
    struct stat info { };
    ::fstat(fd, &info);
    regular_ = S_ISREG(info.st_mode);
    openingSize_ = info.st_size;
    fd_ = fd;
    return true;
}

bool LogOutputFile::empty(std::string& error)
{
    // Targets that are not regular files, such as pipes or devices, cannot be truncated and count
    // as done.
    if (!regular_ || ::ftruncate(fd_, 0) == 0)
        return true;
    error = describe("cannot empty");
    return false;
}

bool LogOutputFile::restoreOpeningSize(std::string& error)
{
    if (!regular_ || ::ftruncate(fd_, openingSize_) == 0)
        return true;
    error = describe("cannot restore size");
    return false;
}

bool LogOutputFile::write(const std::uint8_t* bytes, std::size_t size, std::string& error)
{
    if (fd_ < 0) {
        // Sets errno by hand so that describe has a reason to print.
        errno = EBADF;
        error = describe("not open");
        return false;
    }
    // A single write may take only part of the bytes, so the loop goes on with the rest; an
    // interrupted call is simply repeated.
    while (size > 0) {
        const ssize_t n = ::write(fd_, bytes, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = describe("write failed");
            return false;
        }
        if (n == 0) {
            errno = EIO;
            error = describe("write failed");
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool LogOutputFile::close(std::string& error)
{
    if (fd_ < 0)
        return true;
    const int result = ::close(fd_);
    // The descriptor is forgotten even if closing failed, so neither a second close nor the
    // destructor touches it again.
    fd_ = -1;
    if (result == 0)
        return true;
    error = describe("close failed");
    return false;
}

}  // namespace processing
