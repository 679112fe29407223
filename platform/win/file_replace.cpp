/*
 * Reads a file whole and writes one back whole, the replacement going through FinalFile so that
 * the old content stays until commit.
 */
#include "file_replace.h"

#include "win/final_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace win::detail {

std::optional<std::string> readWholeFile(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // ENOTDIR means a parent in the path is no folder, so the file cannot exist either.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? std::optional<std::string>(std::string()) : std::nullopt;
    std::string bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(buffer, size_t(got));
    }
    ::close(fd);
    return bytes;
}

bool replaceFile(const std::filesystem::path& file, std::string_view bytes)
{
    FinalFile replacement(file);
    if (!replacement.open())
        return false;
    // On a short write the destructor of replacement removes the temporary and leaves the file
    // untouched.
    if (std::fwrite(bytes.data(), 1, bytes.size(), replacement.stream()) != bytes.size())
        return false;
    return replacement.commit();
}

}  // namespace win::detail
