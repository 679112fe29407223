/*
 * Keeps the parsed tree of a registry file in memory and serves reads and changes from it. Both
 * take the mutex and call refresh, which compares the file's stat with the remembered one and
 * reloads on a difference. A change also holds the lock file from before the refresh until the new
 * text is renamed into place. The tree, its load error and the held descriptor belong together,
 * and forget drops them as one.
 */
#include "store.h"

#include "registry_file_format.h"
#include "win/file_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <utility>
#include <unistd.h>

namespace reg {
namespace {

bool sameContents(const struct stat& a, const struct stat& b)
{
    // Device and inode reveal a replaced file; size and modification time reveal one edited in
    // place.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool readAll(int fd, std::string& text)
{
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            return true;
        if (count < 0 && errno != EINTR)
            return false;
        if (count > 0)
            text.append(buffer, std::size_t(count));
    }
}

bool writeAll(int fd, std::string_view text)
{
    // write may accept only part of the text, so the loop continues with the remainder and retries
    // after a signal.
    while (!text.empty()) {
        const ssize_t count = ::write(fd, text.data(), text.size());
        if (count < 0 && errno != EINTR)
            return false;
        if (count > 0)
            text.remove_prefix(std::size_t(count));
    }
    return true;
}

std::filesystem::path besideFile(const std::filesystem::path& file, const char* extension)
{
    auto path = file;
    return path.replace_extension(extension);
}

}  // namespace

std::shared_ptr<Store> Store::forFile(const std::filesystem::path& file)
{
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::shared_ptr<Store>> stores;
    std::lock_guard guard(mutex);
    // Paths compare as spelled, so callers must use one spelling per file to share a store. The
    // map keeps its stores until the process ends.
    auto& store = stores[file];
    if (!store)
        store = std::make_shared<Store>(file);
    return store;
}

Store::Store(std::filesystem::path file)
    : file_(std::move(file)), lockFile_(besideFile(file_, ".lock")), tempFile_(besideFile(file_, ".tmp"))
{ }

Store::~Store()
{
    forget();
}

void Store::forget()
{
    if (heldFile_ >= 0)
        ::close(heldFile_);
    heldFile_ = -1;
    loaded_ = false;
    tree_ = {};
    loadError_ = {};
}

Status Store::ioFailure(const char* action, const std::filesystem::path& path, int error) const
{
    const bool denied = error == EACCES || error == EPERM || error == EROFS;
    return {denied ? kAccessDenied : kRegistryIoFailed,
            std::string("cannot ") + action + " registry file " + path.string() + ": " + std::strerror(error)};
}

Status Store::read(const Reader& reader)
{
    // The mutex is not recursive, so the callback must not call read or modify on the same store.
    std::lock_guard guard(mutex_);
    if (auto status = refresh(); !status.ok())
        return status;
    return reader(tree_);
}

Status Store::modify(const Changer& changer)
{
    std::lock_guard guard(mutex_);
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    const win::FileLock lock(lockFile_, O_RDWR | O_CREAT, 0644);
    if (!lock.locked())
        return ioFailure("lock", lockFile_, lock.error());
    // Refreshing under the lock applies the change to the newest contents; done earlier, a write
    // by another process in between would be lost.
    if (auto status = refresh(); !status.ok())
        return status;
    bool changed = false;
    auto status = changer(tree_, changed);
    if (!status.ok() || !changed)
        return status;
    return writeFile();
}

Status Store::refresh()
{
    struct stat current { };
    if (::stat(file_.c_str(), &current) != 0) {
        if (errno != ENOENT)
            return ioFailure("read", file_, errno);
        // A loaded state without a held file means the absence is already known, so nothing needs
        // resetting.
        if (!loaded_ || heldFile_ >= 0) {
            forget();
            loaded_ = true;  // no file yet: an empty registry
        }
        return {};
    }
    if (loaded_ && heldFile_ >= 0 && sameContents(current, heldStat_))
        return loadError_;
    return load();
}

Status Store::load()
{
    forget();
    win::UniqueFd file(::open(file_.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (file.get() < 0 && errno == ENOENT) {
        loaded_ = true;  // removed since it was looked at
        return {};
    }
    // The stat comes from the open descriptor, so it describes the file being parsed even if the
    // path has been replaced since refresh looked.
    if (file.get() < 0 || ::fstat(file.get(), &heldStat_) != 0 || !readAll(file.get(), text))
        return ioFailure("read", file_, errno);

    detail::ParseFailure failure;
    if (!detail::decodeRegistry(text, tree_, failure)) {
        tree_ = {};
        loadError_ = {kRegistryCorrupt, file_.string() + ":" + std::to_string(failure.line) + ": " + failure.reason +
                                            " (the registry file is corrupt; it is left untouched and no change "
                                            "is written until it is repaired or removed)"};
    }
    // A corrupt file is held too, so refresh can repeat its error without parsing again until the
    // file changes.
    heldFile_ = file.release();
    loaded_ = true;
    return loadError_;
}

Status Store::writeFile()
{
    const std::string text = detail::encodeRegistry(tree_);
    win::UniqueFd file(::open(tempFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    struct stat written { };
    Status status;
    // The data is synced before the rename, so a crash should not leave the final name pointing at
    // unwritten contents.
    if (file.get() < 0 || !writeAll(file.get(), text) || ::fdatasync(file.get()) != 0 ||
        ::fstat(file.get(), &written) != 0)
        status = ioFailure("write", tempFile_, errno);
    else if (::rename(tempFile_.c_str(), file_.c_str()) != 0)
        status = ioFailure("replace", file_, errno);
    if (!status.ok()) {
        ::unlink(tempFile_.c_str());
        forget();  // the tree holds a change the file did not get
        return status;
    }
    if (heldFile_ >= 0)
        ::close(heldFile_);
    heldFile_ = file.release();
    // The rename keeps inode, size and modification time, so the next refresh recognizes this file
    // and does not reload it.
    heldStat_ = written;
    return status;
}

}  // namespace reg
