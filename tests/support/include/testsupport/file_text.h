#pragma once

#include <filesystem>
#include <string>

namespace orvek::test {

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

}  // namespace orvek::test
