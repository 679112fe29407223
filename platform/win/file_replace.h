#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace win::detail {

// The whole file; empty when it does not exist, nothing when it exists but
// cannot be read (so that a writer never replaces what it could not see).
std::optional<std::string> readWholeFile(const std::filesystem::path& file);

// An exclusive lock on a folder for one read-modify-replace cycle, so that
// writers in other threads and processes neither interleave nor lose
// each other's changes. Released when the object goes away.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Replaces file by bytes through a temporary file in the same folder and a
// rename: readers and a crash mid-write see the old or the new file, never a
// mix. A symbolic link is followed, and an existing file keeps its mode.
bool replaceFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace win::detail
