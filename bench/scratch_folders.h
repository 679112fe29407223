#pragma once

#include <filesystem>

namespace bench {

// Fresh settings and runtime folders under /tmp/<name>-XXXXXX, named in
// ORVEK_CONFIG_DIR and ORVEK_RUNTIME_DIR, so that the benchmark's driver host
// serves only the benchmark; removing them also ends that host. Empty when
// the folder cannot be made.
std::filesystem::path makeScratchFolders(const char* name);

}  // namespace bench
