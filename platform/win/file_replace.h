#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace win::detail {

// The whole file; empty when it does not exist, nothing when it exists but
// cannot be read (so that a writer never replaces what it could not see).
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

// Replaces file by bytes through a temporary file in the same folder and a
// rename: readers and a crash mid-write see the old or the new file, never a
// mix. A symbolic link is followed, and an existing file keeps its mode.
bool replaceFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace win::detail
