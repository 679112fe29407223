#pragma once

#include <filesystem>

namespace vylan {

// Makes sure a driver host serves the runtime folder: when none holds the
// folder's lock, starts one (next to this library, else on PATH) and waits
// until it has set up its devices. Two programs doing this at once still
// get one host. False when no host came up in time.
bool ensureHostRunning(const std::filesystem::path& runtimeFolder);

// A host holds the folder's lock and has set up its devices.
bool hostReady(const std::filesystem::path& runtimeFolder);

}  // namespace vylan
