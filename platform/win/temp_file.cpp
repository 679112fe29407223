/*
 * Creates uniquely named temporary files and hands back either the path of a closed, empty file or
 * an open descriptor without a name. Both ways let mkostemps create the file and choose its name
 * in one step, so a returned path belongs to a file that already exists. Failure gives an empty
 * path or -1.
 */
#include "win/temp_file.h"

#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace win {

namespace {

// Opens a new file "<prefix><6 characters><suffix>" in folder, close-on-exec;
// -1 when it cannot be made. path receives its name.
int openUnique(const std::filesystem::path& folder, const std::string& prefix, const std::string& suffix,
               std::string& path)
{
    // A slash would move the file to another folder, and a leading one in prefix would replace
    // folder altogether.
    if (prefix.find('/') != std::string::npos || suffix.find('/') != std::string::npos)
        return -1;
    path = (folder / (prefix + "XXXXXX" + suffix)).string();
    // The six X characters are overwritten in path's own buffer; the suffix length tells where
    // they end.
    return ::mkostemps(path.data(), int(suffix.size()), O_CLOEXEC);
}

// In the system's temporary folder; none when $TMPDIR names no folder.
int openUniqueInSystemFolder(const std::string& prefix, const std::string& suffix, std::string& path)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? -1 : openUnique(folder, prefix, suffix, path);
}

std::filesystem::path closedName(int fd, const std::string& path)
{
    if (fd < 0)
        return {};
    ::close(fd);
    return path;
}

}  // namespace

std::filesystem::path GetTempPath()
{
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : folder;
}

std::filesystem::path GetTempFileName(const std::filesystem::path& folder, const std::string& prefix)
{
    std::string path;
    // Only the first three bytes of the prefix are used: "report" gives "rep", six characters and
    // ".tmp".
    const int fd = openUnique(folder, prefix.substr(0, 3), ".tmp", path);
    return closedName(fd, path);
}

std::filesystem::path CreateTempFile(const std::string& prefix, const std::string& suffix)
{
    std::string path;
    const int fd = openUniqueInSystemFolder(prefix, suffix, path);
    return closedName(fd, path);
}

int CreateAnonymousTempFile(const std::string& prefix)
{
    std::string path;
    const int fd = openUniqueInSystemFolder(prefix, {}, path);
    // Removing the name leaves the file usable through fd; its space is freed when the last
    // descriptor closes.
    if (fd >= 0)
        ::unlink(path.c_str());
    return fd;
}

}  // namespace win
