#pragma once

#include "vylan/vylan_plugin.h"

#include <cstdint>
#include <optional>

namespace vylan {

// The plug-in that the registry gives a net. `open` is null when a plug-in
// claims the net but its library or entry cannot be loaded (one line on
// standard error says why); nothing when the driver host serves the net.
struct PluginRoute {
    VylanPluginOpenEntry open = nullptr;
};

std::optional<PluginRoute> findPluginRoute(int32_t net);

}  // namespace vylan
