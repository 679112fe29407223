#include "win/folders.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace win {
namespace {

std::filesystem::path fromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path ensured(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

}  // namespace

std::filesystem::path settingsFolder()
{
    if (auto folder = fromEnvironment("ORVEK_CONFIG_DIR"); !folder.empty())
        return ensured(folder);
    if (auto folder = fromEnvironment("XDG_CONFIG_HOME"); !folder.empty())
        return ensured(folder / "orvek");
    return ensured(fromEnvironment("HOME") / ".config" / "orvek");
}

std::filesystem::path runtimeFolder()
{
    if (auto folder = fromEnvironment("ORVEK_RUNTIME_DIR"); !folder.empty())
        return ensured(folder);
    if (auto folder = fromEnvironment("XDG_RUNTIME_DIR"); !folder.empty())
        return ensured(folder / "orvek");
    return ensured(std::filesystem::path("/tmp") / ("orvek-" + std::to_string(getuid())));
}

std::filesystem::path appDataFolder()
{
    return ensured(settingsFolder() / "appdata");
}

}  // namespace win
