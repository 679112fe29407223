#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

// A folder of its own for this benchmark run: <temp>/<name>-<pid>.
std::filesystem::path makeRunFolder(const char* name);

// Writes a binary log of `frameCount` classic frames (11-bit and 29-bit IDs,
// lengths 0 to 8, hardware time stamps, 10,000 frames a second of
// recording). On failure returns false and says why in `error`.
bool writeSampleLog(const std::string& path, std::uint32_t frameCount, std::string& error);

}  // namespace bench
