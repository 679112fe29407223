#include "win/instance_counter.h"

#include "win/file_lock.h"
#include "win/folders.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace win {
namespace {

namespace fs = std::filesystem;

std::string fileSafe(std::string name)
{
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum((unsigned char)c) && c != '_' && c != '-'; }, '_');
    return name;
}

std::optional<uint32_t> numberOf(const fs::path& file)
{
    const auto name = file.filename().string();
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (error != std::errc() || end != name.data() + name.size())
        return std::nullopt;
    return number;
}

// A holder file whose lock can be taken belongs to an ended instance.
bool isLive(const fs::path& holder)
{
    const int fd = ::open(holder.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool live = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return live;
}

struct Holders {
    bool anyLive = false;
    std::optional<uint32_t> highest;
    std::vector<std::pair<uint32_t, fs::path>> ended;
};

Holders survey(const fs::path& folder)
{
    Holders holders;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const auto number = numberOf(entry.path());
        if (!number)
            continue;
        holders.highest = std::max(holders.highest.value_or(0), *number);
        if (isLive(entry.path()))
            holders.anyLive = true;
        else
            holders.ended.emplace_back(*number, entry.path());
    }
    return holders;
}

}  // namespace

InstanceCounter::InstanceCounter(const std::string& name)
{
    const auto base = runtimeFolder() / fileSafe(name);
    const auto folder = fs::path(base.string() + ".instances");
    std::error_code error;
    fs::create_directories(folder, error);
    // Joining is serialised, so no one sees a holder file before it is locked.
    const FileLock guard(base.string() + ".lock", O_RDWR | O_CREAT);
    if (!guard.locked())
        return;

    const auto holders = survey(folder);
    const uint32_t number = holders.anyLive ? *holders.highest + 1 : 0;
    // Ended holders are dropped, except the highest number while others
    // still run: the next number counts on from it.
    for (const auto& [endedNumber, file] : holders.ended)
        if (!holders.anyLive || endedNumber != *holders.highest)
            fs::remove(file, error);

    const auto holder = folder / std::to_string(number);
    const int fd = ::open(holder.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fs::remove(holder, error);
        return;
    }
    const auto pid = std::to_string(getpid()) + "\n";
    [[maybe_unused]] const auto written = ::write(fd, pid.data(), pid.size());
    lockFd_ = fd;
    previousCount_ = number;
}

InstanceCounter::~InstanceCounter()
{
    // The file stays: while others run, its number is where counting goes on.
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

}  // namespace win
