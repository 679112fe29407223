// Which plug-in serves a net, and its library, loaded once and kept until
// the process ends: a plug-in may run threads of its own that would be left
// running in unmapped code.

#include "plugin_routing.h"

#include "registry/registry.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace vylan {
namespace {

constexpr const char* kPluginsKey = "Software\\Orvek\\VYLAN\\Plugins";
constexpr size_t kLogNetsSize = 32;

bool claims(const std::vector<uint8_t>& logNets, int32_t net)
{
    return logNets.size() == kLogNetsSize && (logNets[size_t(net) / 8] >> (net % 8)) & 1;
}

// The registry name becomes part of a file name: only plain names may.
bool plainName(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

std::filesystem::path libraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&findPluginRoute), &info) && info.dli_fname)
        return std::filesystem::path(info.dli_fname).parent_path();
    return {};
}

VylanPluginOpenEntry loadPlugin(const std::string& name, int32_t net)
{
    static std::mutex mutex;
    static std::map<std::string, VylanPluginOpenEntry> loaded;
    std::lock_guard lock(mutex);
    if (const auto found = loaded.find(name); found != loaded.end())
        return found->second;
    std::string file = "lib" + name + ".so";
    std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const auto path = libraryFolder() / file;
    void* library = plainName(name) ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    auto* open = library ? reinterpret_cast<VylanPluginOpenEntry>(dlsym(library, VYLAN_PLUGIN_OPEN_ENTRY)) : nullptr;
    if (!open) {
        const char* why = !plainName(name) ? "not a plain plug-in name" : dlerror();
        std::fprintf(stderr, "libvylan: net %d: plug-in %s not usable: %s\n", net, path.c_str(),
                     why ? why : "no " VYLAN_PLUGIN_OPEN_ENTRY);
        if (library)
            dlclose(library);
        return nullptr;
    }
    loaded.emplace(name, open);
    return open;
}

}  // namespace

// The registry is read at every open, so that nets given to a plug-in while
// a program runs take effect at its next open.
std::optional<PluginRoute> findPluginRoute(int32_t net)
{
    const auto plugins = reg::Key::open(reg::Root::Machine, kPluginsKey);
    if (!plugins.ok())
        return std::nullopt;
    const auto names = plugins.value.subKeyNames();
    if (!names.ok())
        return std::nullopt;
    for (const auto& name : names.value) {
        const auto key = plugins.value.open(name);
        if (!key.ok())
            continue;
        const auto logNets = key.value.queryBinary("LogNets");
        if (logNets.ok() && claims(logNets.value, net))
            return PluginRoute{loadPlugin(name, net)};
    }
    return std::nullopt;
}

}  // namespace vylan
