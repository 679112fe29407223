#pragma once

// The host's side of the framework objects. Only the host's sources see it.

#include "wdfhost/framework.h"
#include "wdfhost/wire.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace wdf {

class Host;
class Connection;

// A file a client opened; lives from its create until its close callback.
struct FileRecord {
    FileRecord(uint32_t id, Device& device, std::string name) : id(id), object(device, std::move(name)) { }

    void requestStarted();
    void requestEnded();
    void waitUntilIdle();

    const uint32_t id;
    FileObject object;

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    int pendingRequests_ = 0;
};

class RequestState {
public:
    enum class Kind { Create, DeviceControl };

    RequestState(Kind kind, const wire::MessageHeader& header, std::vector<uint8_t> input,
                 std::shared_ptr<FileRecord> file, std::weak_ptr<Connection> connection);

    // Asks for cancellation: runs the cancel routine when the request is
    // marked cancelable, else leaves the mark for the driver to find.
    void cancel(Request& request);

    const Kind kind;
    const uint32_t requestId;
    const uint32_t controlCode;
    const size_t inputLength;
    const size_t outputLength;
    std::vector<uint8_t> buffer;  // the input; max(input, output) bytes once the output is retrieved
    size_t heldBytes = 0;  // of buffer, counted against the connection's bound
    size_t information = 0;
    const std::shared_ptr<FileRecord> file;
    const std::weak_ptr<Connection> connection;
    QueueState* queue = nullptr;  // set while a queue has delivered it
    std::atomic<bool> completed{false};

    std::mutex cancelMutex;
    bool cancelRequested = false;
    bool marked = false;
    bool routineCalled = false;
    std::function<void(Request&)> cancelRoutine;
};

class QueueState {
public:
    QueueState(Queue& queue, DeviceState& device, QueueConfig config)
        : queue_(queue), device_(device), config_(std::move(config))
    { }

    void dispatch(const std::shared_ptr<Request>& request);
    void requestEnded(Request& request);
    // Undelivered requests of the file end with STATUS_CANCELLED.
    void cancelHeld(const FileRecord& file);

    void start();
    void purge();
    void purgeSynchronously();
    void powerUp();
    void powerDown();

    DeviceState& device() const { return device_; }

private:
    void deliver(const std::shared_ptr<Request>& request);
    std::vector<std::shared_ptr<Request>> takeHeld(const FileRecord* file);

    Queue& queue_;
    DeviceState& device_;
    QueueConfig config_;
    std::mutex mutex_;
    std::condition_variable ownedChanged_;
    bool purged_ = false;
    bool powerStopped_ = true;
    std::vector<std::shared_ptr<Request>> held_;
    std::vector<std::shared_ptr<Request>> owned_;
};

// A socket that clients connect to, made by a symbolic link of a device.
struct Listener {
    std::string linkName;
    std::filesystem::path path;
    int fd = -1;
    std::thread acceptThread;
};

class DeviceState {
public:
    DeviceState(Host& host, Driver& driver, DeviceInit& init);

    NTSTATUS start();
    NTSTATUS suspend();
    NTSTATUS resume();
    NTSTATUS surpriseRemove();
    // Host shut-down: clients are gone; power down, release, clean up.
    void shutDown();
    // A device whose add failed: only its context is cleaned up.
    void discard();

    NTSTATUS addListener(const std::string& linkName);
    NTSTATUS removeListener(const std::string& linkName);
    void startAccepting();
    void stopAccepting();
    void disconnectClients();

    // A file-create may go ahead; counts the file as open.
    bool admitFile();
    void fileClosed();

    Host& host;
    Driver& driver;
    const unsigned boardIndex;
    const std::string boardKeyPath;
    const std::string name;
    PnpPowerCallbacks pnp;
    FileObjectConfig files;
    std::function<void(Device&)> contextCleanup;
    Device* device = nullptr;
    std::unique_ptr<Queue> queue;

private:
    void acceptLoop(Listener& listener);
    void serve(std::shared_ptr<Connection> connection);
    void powerDown(PowerState target);
    void releaseHardware();
    void cleanUpContext();

    std::mutex pnpMutex_;  // one PnP or power transition at a time
    std::mutex mutex_;
    bool removed_ = false;
    bool prepared_ = false;
    bool powered_ = false;
    bool accepting_ = false;
    bool cleanedUp_ = false;
    int openFiles_ = 0;
    std::vector<std::unique_ptr<Listener>> listeners_;
    std::vector<std::shared_ptr<Connection>> connections_;  // those whose thread runs
    std::condition_variable connectionsChanged_;
};

// The process's one host; the event log and registry helpers find it here.
Host* currentHost();

// A key below the machine root, created when missing.
NTSTATUS openRegistryKey(const std::string& path, RegistryKey& key);
std::string serviceKeyPath(const std::string& service);
// The key paths of the boards to add, in order (one made when none is listed).
std::vector<std::string> boardKeyPaths(const std::string& service);

}  // namespace wdf
