/*
 * Reads a file at given offsets through a buffered stream and leaves out the seek when a read
 * starts where the last one ended.
 */
#include "log_view_internal.h"

namespace processing {

namespace {
constexpr std::size_t kReadBufferSize = 64 * 1024;
constexpr std::uint64_t kUnknownPosition = ~std::uint64_t{0};
}  // namespace

LogViewFile::~LogViewFile()
{
    if (file)
        std::fclose(file);
}

bool LogViewFile::Open(const std::string& path)
{
    file = std::fopen(path.c_str(), "rbe");
    if (!file)
        return false;
    buffer.resize(kReadBufferSize);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    position = 0;
    return true;
}

bool LogViewFile::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size)
{
    if (!file)
        return false;
    if (offset != position) {
        std::clearerr(file);
        if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
            position = kUnknownPosition;
            return false;
        }
    }
    const std::size_t got = std::fread(out, 1, size, file);
    // After a short read the position counts as unknown, a value above any offset the row index
    // accepts, so the next read seeks and clears the stream's end-of-file state first.
    position = got == size ? offset + got : kUnknownPosition;
    return got == size;
}

}  // namespace processing
