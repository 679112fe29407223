#pragma once

#include <filesystem>
#include <string>

// Temporary file names in the manner of GetTempPath / GetTempFileName.
namespace win {

// The system's temporary folder: $TMPDIR, else /tmp.
std::filesystem::path GetTempPath();

// Creates a new, empty, unique file "<prefix><6 characters>.tmp" in folder,
// where prefix is cut to its first three characters, and returns its path
// (readable and writable by the user only). The caller removes the file.
// An empty path when the folder is missing or not writable, or the prefix
// holds a '/'.
std::filesystem::path GetTempFileName(const std::filesystem::path& folder, const std::string& prefix);

}  // namespace win
