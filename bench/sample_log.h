#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace bench {

// A folder of its own for this benchmark run: <temp>/<name>-<pid>.
std::filesystem::path makeRunFolder(const char* name);

// Identifier and length of the sample log's frame number n (from 0).
struct SampleFrameShape {
    std::uint32_t id = 0;
    std::uint8_t length = 0;
};
using SampleFrameShapes = std::function<SampleFrameShape(std::uint32_t n)>;

// 11-bit and 29-bit identifiers, lengths 0 to 8.
SampleFrameShape mixedClassicFrame(std::uint32_t n);

// Writes a binary log of `frameCount` classic frames shaped by `shapes`
// (payload bytes from the frame number, hardware time stamps, 10,000 frames
// a second of recording). On failure returns false and says why in `error`.
bool writeSampleLog(const std::string& path, std::uint32_t frameCount, std::string& error,
                    const SampleFrameShapes& shapes = mixedClassicFrame);

}  // namespace bench
