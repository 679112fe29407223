#include "win/final_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace win {
namespace {

namespace fs = std::filesystem;

// O_EXCL with a fresh name each try; unlike mkstemp the umask applies, so a
// new file gets the same rights as any other file the user creates.
int createTemporary(const fs::path& target, fs::path& name)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target;
        name += "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// The file at the end of a chain of symbolic links, also when it does not
// exist yet; the chain is followed as far as the system would follow it.
fs::path resolvedTarget(fs::path file)
{
    std::error_code error;
    for (int hops = 0; hops < 40 && fs::is_symlink(file, error); ++hops) {
        const fs::path next = fs::read_symlink(file, error);
        if (error)
            break;
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return file;
}

bool isSpecialFile(const fs::path& file)
{
    struct stat status { };
    return ::stat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

bool copyInto(const fs::path& source, std::FILE* destination)
{
    std::FILE* input = std::fopen(source.c_str(), "rbe");
    if (!input)
        return errno == ENOENT;  // nothing to continue yet
    char buffer[65536];
    bool copied = true;
    while (const size_t got = std::fread(buffer, 1, sizeof buffer, input)) {
        if (std::fwrite(buffer, 1, got, destination) != got) {
            copied = false;
            break;
        }
    }
    copied = copied && !std::ferror(input);
    std::fclose(input);
    return copied;
}

}  // namespace

FinalFile::FinalFile(const fs::path& file) : target_(resolvedTarget(file))
{ }

FinalFile::~FinalFile()
{
    discard();
}

bool FinalFile::open(bool continueExisting)
{
    if (stream_)
        return true;
    if (isSpecialFile(target_)) {
        stream_ = std::fopen(target_.c_str(), continueExisting ? "abe" : "wbe");
        return stream_ != nullptr;
    }
    const int fd = createTemporary(target_, temporary_);
    if (fd < 0 || !(stream_ = ::fdopen(fd, "wb"))) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        temporary_.clear();
        errno = error;
        return false;
    }
    if (continueExisting && !copyInto(target_, stream_)) {
        const int error = errno;
        discard();
        errno = error;
        return false;
    }
    return true;
}

bool FinalFile::closeStream()
{
    if (!stream_)
        return !writeFailed_;
    writeFailed_ |= std::ferror(stream_) != 0;
    writeFailed_ |= std::fclose(stream_) != 0;
    stream_ = nullptr;
    return !writeFailed_;
}

bool FinalFile::finish(bool renamed)
{
    if (!renamed && !temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    return renamed;
}

bool FinalFile::commit()
{
    if (temporary_.empty())
        return closeStream();  // written directly
    struct stat existing { };
    if (::stat(target_.c_str(), &existing) == 0 && stream_)
        writeFailed_ |= ::fchmod(::fileno(stream_), existing.st_mode & 07777) != 0;
    if (!closeStream())
        return finish(false);
    return finish(::rename(temporary_.c_str(), target_.c_str()) == 0);
}

bool FinalFile::commitAsNew(const fs::path& name)
{
    nameTaken_ = false;
    if (temporary_.empty())
        return closeStream();
    if (!closeStream())
        return finish(false);
    // Unlike a plain rename, this refuses a name that was taken meanwhile.
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)
        return finish(true);
    nameTaken_ = errno == EEXIST;
    return nameTaken_ ? false : finish(false);
}

void FinalFile::discard()
{
    if (stream_) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
    finish(false);
}

}  // namespace win
