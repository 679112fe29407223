#pragma once

#include "key_tree.h"
#include "registry/registry.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace reg {

// One registry file shared between processes. Every change is a
// read-modify-write under an exclusive lock on a lock file beside it, and the
// new contents replace the file atomically (written to a temporary, then
// renamed over), so readers never see half a file and need no lock. The
// parsed contents are kept until the file changes; the file last parsed stays
// open so that its inode number cannot be reused by a later replacement,
// which makes the identity check exact.
//
// A file that does not parse is never written: every read and change answers
// kRegistryCorrupt naming the file and line until someone repairs it.
class Store {
public:
    using Reader = std::function<Status(const detail::KeyNode& root)>;
    // Sets changed when the tree was altered and must be written; must leave
    // the tree as it was when it fails.
    using Changer = std::function<Status(detail::KeyNode& root, bool& changed)>;

    // The one store of this process for the file.
    static std::shared_ptr<Store> forFile(const std::filesystem::path& file);

    explicit Store(std::filesystem::path file);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    Status read(const Reader& reader);
    Status modify(const Changer& changer);

private:
    Status refresh();
    Status load();
    Status writeFile();
    Status ioFailure(const char* action, const std::filesystem::path& path, int error) const;
    void forget();

    std::mutex mutex_;
    const std::filesystem::path file_;
    const std::filesystem::path lockFile_;
    const std::filesystem::path tempFile_;

    bool loaded_ = false;
    int heldFile_ = -1;  // the file the tree came from; -1 when there was none
    struct stat heldStat_ { };
    detail::KeyNode tree_;
    Status loadError_;
};

}  // namespace reg
