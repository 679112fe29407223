#pragma once

#include "event_log.h"
#include "internal.h"
#include "wdfhost/host.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace wdf {

// The framework's part for one driver: it runs the driver's entry, adds the
// boards of the registry, starts their devices and serves their sockets.
class Host {
public:
    Host(std::filesystem::path runtimeFolder, const std::string& serviceName);
    ~Host();

    // The driver's entry, then every board; fails only when the entry fails.
    NTSTATUS start(DriverEntryFunction entry);
    // Clients are disconnected (their files cleaned up and closed), devices
    // powered down and cleaned up, the driver unloaded.
    void stop();

    Driver& driver() { return driver_; }
    const std::filesystem::path& runtimeFolder() const { return runtimeFolder_; }

    // Socket names are unique within the host.
    bool claimSocketName(const std::string& name);
    void releaseSocketName(const std::string& name);

private:
    void addBoard(unsigned index, const std::string& keyPath);

    std::filesystem::path runtimeFolder_;
    Driver driver_;
    EventLog eventLog_;
    std::vector<std::unique_ptr<Device>> devices_;
    std::mutex namesMutex_;
    std::set<std::string> socketNames_;
    bool stopped_ = false;
};

}  // namespace wdf
