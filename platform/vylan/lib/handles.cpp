#include "handles.h"

#include "host_launcher.h"

#include "win/folders.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <thread>

namespace vylan {
namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(15);

}  // namespace

VYLAN_HANDLE HandleTable::add(std::shared_ptr<OpenHandle> handle)
{
    std::lock_guard lock(mutex_);
    while (handles_.count(next_))
        next_ = next_ == INT_MAX ? kFirstHandle : next_ + 1;
    const VYLAN_HANDLE number = next_;
    next_ = next_ == INT_MAX ? kFirstHandle : next_ + 1;
    handles_[number] = std::move(handle);
    return number;
}

std::shared_ptr<OpenHandle> HandleTable::find(VYLAN_HANDLE handle) const
{
    std::lock_guard lock(mutex_);
    const auto found = handles_.find(handle);
    return found == handles_.end() ? nullptr : found->second;
}

std::shared_ptr<OpenHandle> HandleTable::remove(VYLAN_HANDLE handle)
{
    std::lock_guard lock(mutex_);
    const auto found = handles_.find(handle);
    if (found == handles_.end())
        return nullptr;
    auto removed = found->second;
    handles_.erase(found);
    return removed;
}

// A refused connection is a socket left by a host that died or is dying:
// wait for the folder's lock to come free and start a new host. A missing
// socket while a host is ready means the host serves no such net.
std::shared_ptr<HostLink> linkForNet(int32_t net, VYLAN_RESULT& failure)
{
    static std::mutex mutex;
    static std::map<int32_t, std::shared_ptr<HostLink>> links;

    std::lock_guard lock(mutex);
    auto& link = links[net];
    if (link && link->alive())
        return link;
    const auto runtime = win::runtimeFolder();
    // Sockets in a folder that someone else controls could be anybody's.
    if (const auto problem = win::runtimeFolderProblem(runtime); !problem.empty()) {
        std::fprintf(stderr, "libvylan: %s; the virtual nets cannot be used\n", problem.c_str());
        failure = VYLAN_INVALID_DRIVER;
        return nullptr;
    }
    const auto socket = runtime / wdf::wire::deviceSocketName(unsigned(net));
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    for (;;) {
        int error = 0;
        link = HostLink::connect(socket, error);
        if (link)
            return link;
        if (error == EPERM || error == ELOOP || error == EAGAIN) {
            failure = error == EAGAIN ? VYLAN_SOCK_CONN_TIMEOUT : VYLAN_INVALID_DRIVER;
            return nullptr;
        }
        const bool ready = hostReady(runtime);
        if (ready && error == ENOENT) {
            failure = VYLAN_NET_NOT_FOUND;
            return nullptr;
        }
        if (!ready && !ensureHostRunning(runtime)) {
            failure = VYLAN_INVALID_DRIVER;
            return nullptr;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            failure = VYLAN_INVALID_DRIVER;
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace vylan
