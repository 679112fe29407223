/*
 * Yields the LumoraPlugins folder beside the running executable, looked up once; if the /proc link
 * cannot be read, the path is relative to the working directory.
 */
#include "shell/plugin_folder.h"

#include <filesystem>
#include <system_error>

std::string GetPluginFolder()
{
    static const std::string folder = [] {
        std::error_code error;
        const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
        return (error ? std::filesystem::path(".") : program.parent_path()) / "LumoraPlugins";
    }();
    return folder;
}
