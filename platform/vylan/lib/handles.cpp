#include "handles.h"

#include "host_launcher.h"

#include "win/folders.h"

#include <climits>

namespace vylan {

VYLAN_HANDLE HandleTable::add(std::shared_ptr<OpenHandle> handle)
{
    std::lock_guard lock(mutex_);
    while (handles_.count(next_))
        next_ = next_ == INT_MAX ? 1 : next_ + 1;
    const VYLAN_HANDLE number = next_;
    next_ = next_ == INT_MAX ? 1 : next_ + 1;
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

std::shared_ptr<HostLink> linkForNet(int32_t net, VYLAN_RESULT& failure)
{
    static std::mutex mutex;
    static std::map<int32_t, std::shared_ptr<HostLink>> links;

    std::lock_guard lock(mutex);
    auto& link = links[net];
    if (link && link->alive())
        return link;
    const auto runtime = win::runtimeFolder();
    const auto socket = runtime / wdf::wire::deviceSocketName(unsigned(net));
    link = HostLink::connect(socket);
    if (link)
        return link;
    if (!ensureHostRunning(runtime)) {
        failure = VYLAN_INVALID_DRIVER;
        return nullptr;
    }
    link = HostLink::connect(socket);
    if (!link)
        failure = VYLAN_NET_NOT_FOUND;
    return link;
}

}  // namespace vylan
