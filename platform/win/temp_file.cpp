#include "win/temp_file.h"

#include <cstdlib>
#include <unistd.h>

namespace win {

std::filesystem::path GetTempPath()
{
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : folder;
}

std::filesystem::path GetTempFileName(const std::filesystem::path& folder, const std::string& prefix)
{
    const auto stem = prefix.substr(0, 3);
    if (stem.find('/') != std::string::npos)
        return {};
    const std::string suffix = ".tmp";
    std::string pattern = (folder / (stem + "XXXXXX" + suffix)).string();
    const int fd = ::mkstemps(pattern.data(), int(suffix.size()));
    if (fd < 0)
        return {};
    ::close(fd);
    return pattern;
}

}  // namespace win
