/*
 * Wraps one anonymous temporary file and reads or writes it at explicit offsets, without a shared
 * file position. Create has to succeed first; the destructor closes the descriptor.
 */
#include "temp_record_file.h"

#include "win/temp_file.h"

#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace processing {

TempRecordFile::~TempRecordFile()
{
    if (fd_ >= 0)
        close(fd_);
}

bool TempRecordFile::Create()
{
    // A second call keeps the file that is already open, with its contents.
    if (fd_ < 0)
        fd_ = win::CreateAnonymousTempFile("LVS");
    return fd_ >= 0;
}

bool TempRecordFile::SetLength(std::uint64_t bytes)
{
    // Growing the file fills the new part with zeros, which callers see as empty records.
    return fd_ >= 0 && ftruncate(fd_, static_cast<off_t>(bytes)) == 0;
}

std::uint64_t TempRecordFile::Length() const
{
    struct stat status { };
    if (fd_ < 0 || fstat(fd_, &status) != 0)
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

bool TempRecordFile::Write(std::uint64_t offset, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // pwrite may take only part of the data, so the loop goes on with the rest.
    while (size > 0) {
        const ssize_t done = pwrite(fd_, bytes, size, static_cast<off_t>(offset));
        if (done <= 0)
            return false;
        bytes += done;
        size -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    return true;
}

bool TempRecordFile::Read(std::uint64_t offset, void* data, std::size_t size) const
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t done = pread(fd_, bytes, size, static_cast<off_t>(offset));
        // 0 means the end of the file, so a range reaching past it fails, though data may be
        // partly filled.
        if (done <= 0)
            return false;
        bytes += done;
        size -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
    return true;
}

bool TempRecordFile::CopyFrom(const TempRecordFile& other, std::uint64_t bytes)
{
    constexpr std::size_t kBlock = 40000;
    std::vector<std::uint8_t> block(kBlock);
    if (!SetLength(bytes))
        return false;
    for (std::uint64_t at = 0; at < bytes; at += kBlock) {
        // For 90,000 bytes the blocks are 40,000, 40,000 and 10,000.
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, bytes - at));
        if (!other.Read(at, block.data(), size) || !Write(at, block.data(), size))
            return false;
    }
    return true;
}

}  // namespace processing
