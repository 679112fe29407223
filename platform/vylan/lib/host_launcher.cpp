#include "host_launcher.h"

#include "wdfhost/wire.h"

#include <cerrno>
#include <chrono>
#include <dlfcn.h>
#include <fcntl.h>
#include <string_view>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vylan {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(15);

}  // namespace

// The host holds the lock while it runs and writes "ready" into the lock
// file once its devices are up.
bool hostReady(const std::filesystem::path& runtimeFolder)
{
    const auto path = runtimeFolder / wdf::wire::kHostLockFile;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only tests the host's lock: taking it, even for a moment, could turn
    // away a host that is starting.
    struct flock probe { };
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool held = fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    char text[64] = {};
    const ssize_t length = held ? pread(fd, text, sizeof text - 1, 0) : 0;
    close(fd);
    // "<pid> ready\n"
    return length > 0 && std::string_view(text, size_t(length)).ends_with(" ready\n");
}

namespace {

std::string hostProgram()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ensureHostRunning), &info) && info.dli_fname) {
        const auto beside = std::filesystem::path(info.dli_fname).parent_path() / "phantbusd";
        if (access(beside.c_str(), X_OK) == 0)
            return beside.string();
    }
    return "phantbusd";
}

// The host detaches itself at once; reaping that first process leaves no
// zombie behind.
bool startHost()
{
    const std::string program = hostProgram();
    char detach[] = "--detach";
    char* argv[] = {const_cast<char*>(program.c_str()), detach, nullptr};
    pid_t pid = -1;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return true;
}

}  // namespace

bool ensureHostRunning(const std::filesystem::path& runtimeFolder)
{
    if (hostReady(runtimeFolder))
        return true;
    if (!startHost())
        return false;
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (hostReady(runtimeFolder))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace vylan
