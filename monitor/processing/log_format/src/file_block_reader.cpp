/*
 * Serves reads at any offset of a file from one block kept in memory, so that small neighbouring
 * reads need few system calls. Load brings a range into the block and returns how many of its
 * bytes are there; ReadAt builds on it and copies the range out. The descriptor stands at the end
 * of the loaded block, which lets forward reading go on without a seek.
 */
#include "processing/file_block_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace processing {

namespace {

constexpr std::size_t kBlockSize = 1024 * 1024;
constexpr std::size_t kLookUpSize = 64 * 1024;

}  // namespace

FileBlockReader::~FileBlockReader()
{
    Close();
}

bool FileBlockReader::Open(const std::filesystem::path& path, std::string* message)
{
    Close();
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        if (message)
            *message = std::strerror(errno);
        return false;
    }
    return true;
}

void FileBlockReader::Close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    blockStart_ = 0;
    blockFill_ = 0;
}

std::size_t FileBlockReader::Load(std::uint64_t offset, std::size_t count)
{
    // A larger request is cut to the block size, so callers must go by the returned count.
    count = std::min(count, kBlockSize);
    const std::uint64_t blockEnd = blockStart_ + blockFill_;
    if (offset >= blockStart_ && offset + count <= blockEnd)
        return count;
    if (fd_ < 0)
        return 0;
    if (!block_)
        block_ = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockSize);
    std::size_t wanted = kBlockSize;
    // An offset inside the block or right at its end needs no seek, so a pipe can be read forward.
    // With bytes 0 to 999 loaded, offset 990 moves the last 10 to the front and reading goes on
    // from 1000. Earlier pointers into the block are stale after this.
    if (offset >= blockStart_ && offset <= blockEnd) {
        const std::size_t kept = blockEnd - offset;
        std::memmove(block_.get(), block_.get() + (offset - blockStart_), kept);
        blockFill_ = kept;
    } else if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0) {
        blockFill_ = 0;
        // A jump reads a smaller piece than forward reading does, unless more was asked for.
        wanted = std::max(count, kLookUpSize);
    } else {
        return 0;
    }
    blockStart_ = offset;
    // Stops as soon as the bytes asked for are there, so that a pipe is
    // not waited on for more.
    while (blockFill_ < count) {
        const ssize_t got = ::read(fd_, block_.get() + blockFill_, wanted - blockFill_);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        blockFill_ += static_cast<std::size_t>(got);
    }
    return std::min(count, blockFill_);
}

bool FileBlockReader::ReadAt(std::uint64_t offset, void* out, std::size_t size)
{
    // A size above kBlockSize fails here too, since Load never returns more than one block.
    if (Load(offset, size) != size)
        return false;
    std::memcpy(out, At(offset), size);
    return true;
}

}  // namespace processing
