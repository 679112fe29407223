#pragma once

#include <filesystem>
#include <string>

// Temporary files: names in the manner of GetTempPath / GetTempFileName, and
// the files the programs keep their own data in while they run.
namespace win {

// The system's temporary folder: $TMPDIR, else /tmp.
std::filesystem::path GetTempPath();

// Creates a new, empty, unique file "<prefix><6 characters>.tmp" in folder,
// where prefix is cut to its first three characters, and returns its path
// (readable and writable by the user only). The caller removes the file.
// An empty path when the folder is missing or not writable, or the prefix
// holds a '/'.
std::filesystem::path GetTempFileName(const std::filesystem::path& folder, const std::string& prefix);

// Creates a new, empty, unique file "<prefix><6 characters><suffix>" in the
// system's temporary folder and returns its path (readable and writable by
// the user only). The caller removes the file. An empty path when $TMPDIR
// names no folder, the folder is not writable, or prefix or suffix holds a
// '/'.
std::filesystem::path CreateTempFile(const std::string& prefix, const std::string& suffix);

// A file "<prefix><6 characters>" in the system's temporary folder that loses
// its name as soon as it is created, so it lives exactly as long as the
// descriptor returned (closed on exec) and nothing is left behind, not even
// after a crash. -1 when none can be had, as for CreateTempFile.
int CreateAnonymousTempFile(const std::string& prefix);

}  // namespace win
