#pragma once

#include "host_link.h"
#include "plugin_handle.h"

#include "vylan/vylan.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace vylan {

// An open net: a file of the driver host, reached through the process's
// link to the net's device.
struct OpenHandle {
    std::shared_ptr<HostLink> link;
    uint32_t fileId = 0;
    std::atomic<bool> closing{false};
    std::shared_ptr<PluginHandle> plugin;  // set when a plug-in serves the net
    // The handle's time-outs in ms (0: a read or write waits as long as it
    // takes), which bound how long its reads and writes wait for the host.
    std::atomic<int32_t> rxTimeout{0};
    std::atomic<int32_t> txTimeout{0};
};

// The process's handles. A handle closed by one thread is gone for every
// other thread at once; calls already under way keep their OpenHandle.
class HandleTable {
public:
    // Numbers below 256 stay free: the LabVIEW bridge reads them as its own
    // project slots.
    static constexpr VYLAN_HANDLE kFirstHandle = 256;

    VYLAN_HANDLE add(std::shared_ptr<OpenHandle> handle);
    std::shared_ptr<OpenHandle> find(VYLAN_HANDLE handle) const;
    std::shared_ptr<OpenHandle> remove(VYLAN_HANDLE handle);

private:
    mutable std::mutex mutex_;
    std::map<VYLAN_HANDLE, std::shared_ptr<OpenHandle>> handles_;
    VYLAN_HANDLE next_ = kFirstHandle;
};

// The link to the device that serves a net, started and connected on first
// use; null with the result to return when there is none.
std::shared_ptr<HostLink> linkForNet(int32_t net, VYLAN_RESULT& failure);

}  // namespace vylan
