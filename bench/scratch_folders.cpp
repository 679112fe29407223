/*
 * Creates a unique directory with two subfolders and publishes their paths in the process
 * environment, which child processes started afterwards inherit.
 */
#include "scratch_folders.h"

#include <cstdlib>
#include <string>

namespace bench {

std::filesystem::path makeScratchFolders(const char* name)
{
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    // mkdtemp fills in the X's in place, so root points into pattern, which must stay alive and
    // writable.
    const char* root = mkdtemp(pattern.data());
    if (!root)
        return {};
    const std::filesystem::path folder(root);
    std::filesystem::create_directories(folder / "settings");
    std::filesystem::create_directory(folder / "runtime");
    std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all);
    setenv("ORVEK_CONFIG_DIR", (folder / "settings").c_str(), 1);
    setenv("ORVEK_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    return folder;
}

}  // namespace bench
