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

    // The board at that key path goes as at shut-down (its clients are
    // disconnected) and is added again from the registry unless it is
    // disabled; the other boards run on. STATUS_OBJECT_NAME_NOT_FOUND for a
    // key that is not one of the service's boards.
    NTSTATUS restartBoard(const std::string& keyPath);

    // The socket where tools send host commands (-1 when it could not be
    // made), and the answer to the client waiting there.
    int controlSocket() const { return controlFd_; }
    void serveControlClient();

private:
    void addBoard(unsigned index, const std::string& keyPath);
    void removeBoard(const std::string& keyPath);
    void startControl();
    void stopControl();
    void answerControl(int fd);

    std::filesystem::path runtimeFolder_;
    Driver driver_;
    EventLog eventLog_;
    std::mutex devicesMutex_;  // one board change at a time
    std::vector<std::unique_ptr<Device>> devices_;
    std::mutex namesMutex_;
    std::set<std::string> socketNames_;
    int controlFd_ = -1;
    bool stopped_ = false;
};

}  // namespace wdf
