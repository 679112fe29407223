/*
 * Works out the per-user folders from environment variables, the first one set winning, and tries
 * to create each before returning its path. Creation errors are not reported, so a returned path
 * may still be unusable; for the runtime folder, runtimeFolderProblem tells the caller why.
 */
#include "win/folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace win {
namespace {

std::filesystem::path fromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    // A variable set to an empty text counts as unset, so the next choice applies.
    return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}

std::filesystem::path ensured(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// Private from its first moment: made 0700 itself, not widened afterwards.
std::filesystem::path ensuredPrivate(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder.parent_path(), ignored);
    // An existing folder keeps its mode and owner, since mkdir then fails and changes nothing.
    mkdir(folder.c_str(), 0700);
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
        return ensuredPrivate(folder);
    if (auto folder = fromEnvironment("XDG_RUNTIME_DIR"); !folder.empty())
        return ensuredPrivate(folder / "orvek");
    // The user id keeps users apart in the shared /tmp: user 1000 gets /tmp/orvek-1000.
    return ensuredPrivate(std::filesystem::path("/tmp") / ("orvek-" + std::to_string(getuid())));
}

std::string runtimeFolderProblem(const std::filesystem::path& given)
{
    // "folder/" would look through a link.
    const auto folder = given.has_filename() ? given : given.parent_path();
    struct stat status { };
    // lstat looks at the link itself, where stat would report the folder behind it.
    if (lstat(folder.c_str(), &status) != 0)
        return "runtime folder " + folder.string() + " cannot be used: " + std::strerror(errno);
    // The first test that matches names the problem. Mode 0755 has neither write bit of 0022 and
    // passes; 0775 has 0020 and is refused.
    const char* problem = nullptr;
    if (S_ISLNK(status.st_mode))
        problem = "is a symbolic link";
    else if (!S_ISDIR(status.st_mode))
        problem = "is not a folder";
    else if (status.st_uid != geteuid())
        problem = "belongs to another user";
    else if (status.st_mode & (S_IWGRP | S_IWOTH))
        problem = "is writable by other users";
    return problem ? "runtime folder " + folder.string() + " " + problem : std::string();
}

std::filesystem::path appDataFolder()
{
    return ensured(settingsFolder() / "appdata");
}

}  // namespace win
