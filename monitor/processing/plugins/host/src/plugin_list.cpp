/*
 * Builds the list of plug-ins that can be chosen in the current mode. Sources, either a ready
 * plug-in or a folder, are collected first; the first Enumerate turns them into candidates, which
 * offer() probes and filters. The result is kept, so sources or modes that change later need a new
 * list.
 */
#include "plugin_host/plugin_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "plugin_host/dll_plugin.h"

namespace plugins {

namespace {

namespace fs = std::filesystem;

// The library files of a folder, by name so that the order stays the same.
std::vector<std::string> libraryFiles(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    // A folder that cannot be read gives an empty list, and an error on the way keeps the files
    // found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        std::error_code typeError;
        if (path.extension() == ".so" && !it->is_directory(typeError))
            files.push_back(path.filename().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool matchesMode(const CPlugin& plugin)
{
    // A plug-in whose probe failed before it named its features counts as not LIN.
    return plugin.IsLinPlugin() == GetPluginHostEnvironment().linMode;
}

}  // namespace

void PluginList::AddPlugin(std::unique_ptr<CPlugin> plugin)
{
    sources_.push_back({std::move(plugin), {}});
}

void PluginList::AddFolder(std::string folder)
{
    sources_.push_back({nullptr, std::move(folder)});
}

void PluginList::offer(std::unique_ptr<CPlugin> candidate, const CPlugin* active)
{
    // The active plug-in is copied with its identity instead of being probed, so its library is
    // not run again.
    if (active && active->FileName() == candidate->FileName()) {
        available_.push_back(active->Clone());
        return;
    }
    PluginLoadOptions probe;
    probe.probe = true;
    // The result is left aside on purpose: a plug-in that fails its probe is still listed, with
    // IsUsable() false.
    candidate->Load(probe);
    if (matchesMode(*candidate))
        available_.push_back(std::move(candidate));
}

const std::vector<std::unique_ptr<CPlugin>>& PluginList::Enumerate(const CPlugin* active)
{
    if (enumerated_)
        return available_;
    enumerated_ = true;
    for (Source& source : sources_) {
        if (source.plugin)
            offer(source.plugin->Clone(), active);
        else
            for (const std::string& file : libraryFiles(source.folder))
                offer(std::make_unique<CDllPlugin>(source.folder, file), active);
    }
    return available_;
}

}  // namespace plugins
