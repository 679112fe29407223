#pragma once

#include <filesystem>
#include <sys/types.h>

namespace win {

// An open file descriptor, closed when the object goes away.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) { }
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) { }
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the descriptor held and takes fd.
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// An exclusive lock (flock) on a file or folder, between threads and
// processes alike: taken in the constructor, waiting for a holder, and
// released when the object goes away.
class FileLock {
public:
    // Opens path with flags (O_CLOEXEC is added; mode applies with O_CREAT)
    // and locks it.
    FileLock(const std::filesystem::path& path, int flags, mode_t mode = 0600);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool locked() const { return locked_; }
    // The errno of the open or lock that failed.
    int error() const { return error_; }

private:
    UniqueFd fd_;
    bool locked_ = false;
    int error_ = 0;
};

}  // namespace win
