#pragma once

#include "wdfhost/ntstatus.h"
#include "wdfhost/registry_key.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The driver framework as a driver linked into the driver host sees it: the
// part that KMDF plays for a kernel driver. The host calls the driver's
// callbacks; the driver calls the methods below. Objects belong to the host;
// references stay valid until the host says otherwise (a Request until it is
// completed, a FileObject until its close callback returned, a Device until
// its context clean-up callback returned).
namespace wdf {

class Driver;
class DeviceInit;
class Device;
class Queue;
class FileObject;
class Request;

// Power states with the framework's numbering.
enum class PowerState : uint32_t {
    D0 = 1,
    D1 = 2,
    D2 = 3,
    D3 = 4,
    D3Final = 5,  // off for good: first start comes from here, removal goes here
    PrepareForHibernation = 6,
};

// Flags handed to a queue's stop callback.
constexpr uint32_t kStopActionSuspend = 0x1;
constexpr uint32_t kStopActionPurge = 0x2;
constexpr uint32_t kStopRequestCancelable = 0x10000000;

// ---- Driver ------------------------------------------------------------------

struct DriverConfig {
    std::function<NTSTATUS(Driver&, DeviceInit&)> deviceAdd;
    std::function<void(Driver&)> unload;
};

class Driver {
public:
    // Registers the driver's callbacks (WdfDriverCreate); called once from
    // the driver's entry. The host adds the boards after the entry returned.
    NTSTATUS create(DriverConfig config);

    // The service's "Parameters" key, created when missing.
    NTSTATUS openParametersKey(RegistryKey& key) const;

    const std::string& registryPath() const { return registryPath_; }
    const std::string& serviceName() const { return serviceName_; }

    // Version of the framework the host plays, for the driver's banner.
    static const char* frameworkVersionText() { return "wdfhost 1.9"; }

    // The message texts that event-log entries are formatted with.
    void setMessageTable(std::vector<std::pair<uint32_t, std::string>> messages);

    Driver(std::string serviceName, std::string registryPath);
    const DriverConfig& config() const { return config_; }
    std::string messageText(uint32_t messageId) const;

private:
    std::string serviceName_;
    std::string registryPath_;
    DriverConfig config_;
    bool created_ = false;
    std::vector<std::pair<uint32_t, std::string>> messages_;
};

// ---- Device ------------------------------------------------------------------

struct PnpPowerCallbacks {
    std::function<NTSTATUS(Device&)> prepareHardware;
    std::function<NTSTATUS(Device&)> releaseHardware;
    std::function<NTSTATUS(Device&, PowerState previous)> d0Entry;
    std::function<NTSTATUS(Device&, PowerState previous)> d0EntryPostInterruptsEnabled;
    std::function<NTSTATUS(Device&, PowerState target)> d0ExitPreInterruptsDisabled;
    std::function<NTSTATUS(Device&, PowerState target)> d0Exit;
    std::function<void(Device&)> surpriseRemoval;
};

struct FileObjectConfig {
    // Must complete the request (at once or later); a failure status
    // refuses the open and no clean-up or close follows.
    std::function<void(Device&, Request&, FileObject&)> create;
    // The client closed its handle (or died): end the file's pending work.
    std::function<void(FileObject&)> cleanup;
    // Every request of the file has ended; free the file's context.
    std::function<void(FileObject&)> close;
};

// What the driver's device-add callback configures before it creates the
// device. One per board the host adds.
class DeviceInit {
public:
    void setPnpPowerCallbacks(PnpPowerCallbacks callbacks) { pnp_ = std::move(callbacks); }
    void setFileObjectConfig(FileObjectConfig config) { files_ = std::move(config); }
    // "\Device\CAN2A"; a name without the "\Device\" prefix is refused.
    NTSTATUS assignName(const std::string& name);
    // Kept for reference: the socket's access follows the runtime folder's.
    NTSTATUS assignSddl(const std::string& sddl);
    void setDeviceType(uint32_t type) { deviceType_ = type; }
    void setExclusive(bool exclusive) { exclusive_ = exclusive; }

    // The board's device hardware key (created when missing).
    NTSTATUS openDeviceKey(RegistryKey& key) const;
    // The board's position in the host's board list, from 0.
    unsigned boardIndex() const { return boardIndex_; }

    DeviceInit(unsigned boardIndex, std::string boardKeyPath);

private:
    friend class Device;
    friend class DeviceState;
    friend class Host;
    unsigned boardIndex_;
    std::string boardKeyPath_;
    PnpPowerCallbacks pnp_;
    FileObjectConfig files_;
    std::string name_;
    std::string sddl_;
    uint32_t deviceType_ = 0;
    bool exclusive_ = false;
    std::unique_ptr<Device> created_;
};

struct QueueConfig {
    // One call per I/O-control request; requests of one queue run in
    // parallel (one per client connection at a time).
    std::function<void(Queue&, Request&, size_t outputLength, size_t inputLength, uint32_t controlCode)>
        ioDeviceControl;
    // A request the driver owns while the device powers down.
    std::function<void(Queue&, Request&, uint32_t actionFlags)> ioStop;
};

class DeviceState;  // the host's side of a device

class Device {
public:
    // WdfDeviceCreate: the device takes over the init's configuration.
    // contextCleanup runs when the device goes away (after removal, or at
    // host shut-down).
    static NTSTATUS create(DeviceInit& init, std::function<void(Device&)> contextCleanup, Device** device);

    const std::string& name() const;  // "\Device\CAN2A"
    Driver& driver() const;
    unsigned boardIndex() const;

    // The device's context, owned by the device from now on.
    template <typename T>
    T* context() const
    {
        return static_cast<T*>(context_.get());
    }
    void setContext(std::shared_ptr<void> context) { context_ = std::move(context); }

    // The default queue: parallel dispatch, power-managed.
    NTSTATUS createDefaultQueue(QueueConfig config, Queue** queue);
    Queue* defaultQueue() const;

    // A link "\DosDevices\CAN2A" makes the device reachable for clients: the
    // socket CAN2A in the runtime folder. Refused when another device of
    // this host has the name.
    NTSTATUS createSymbolicLink(const std::string& linkName);
    NTSTATUS deleteSymbolicLink(const std::string& linkName);
    // Registered and otherwise ignored: clients find the device by its link.
    NTSTATUS createDeviceInterface(const std::string& interfaceGuid);

    NTSTATUS openDeviceKey(RegistryKey& key) const;
    // The board's "FriendlyName"; STATUS_OBJECT_NAME_NOT_FOUND when none.
    NTSTATUS queryFriendlyName(std::string& name) const;

    explicit Device(std::unique_ptr<DeviceState> state);
    ~Device();
    DeviceState& state() const { return *state_; }

private:
    std::unique_ptr<DeviceState> state_;
    std::shared_ptr<void> context_;
};

// ---- Queue -------------------------------------------------------------------

class QueueState;

class Queue {
public:
    Device& device() const;
    // Accept requests again after a purge.
    void start();
    // Refuse new requests (STATUS_CANCELLED) and cancel those the driver
    // holds cancelable; the synchronous form also waits until every request
    // the driver owns has been completed.
    void purge();
    void purgeSynchronously();

    Queue(DeviceState& device, QueueConfig config);
    ~Queue();
    QueueState& state() const { return *state_; }

private:
    std::unique_ptr<QueueState> state_;
};

// ---- Files -------------------------------------------------------------------

class FileObject {
public:
    Device& device() const { return device_; }
    // The part of the opened name after the device name: "" or "\2A".
    const std::string& fileName() const { return fileName_; }

    template <typename T>
    T* context() const
    {
        return static_cast<T*>(context_.get());
    }
    void setContext(std::shared_ptr<void> context) { context_ = std::move(context); }

    FileObject(Device& device, std::string fileName) : device_(device), fileName_(std::move(fileName)) { }

private:
    Device& device_;
    std::string fileName_;
    std::shared_ptr<void> context_;
};

// ---- Requests ----------------------------------------------------------------

class RequestState;

class Request {
public:
    FileObject* fileObject() const;
    uint32_t controlCode() const;
    size_t inputLength() const;
    size_t outputLength() const;

    // Input and output share one buffer of max(input, output) bytes that
    // holds the input at first. Shorter than minimum -> STATUS_BUFFER_TOO_SMALL.
    // The output's room is taken only when the output buffer is retrieved.
    NTSTATUS retrieveInputBuffer(size_t minimum, void** buffer, size_t* length);
    NTSTATUS retrieveOutputBuffer(size_t minimum, void** buffer, size_t* length);
    // Output the driver made elsewhere, in place of the buffer: the client
    // gets its first min(information, output length) bytes.
    void provideOutput(std::vector<uint8_t> bytes);
    // The input, handed over to a driver that works on it elsewhere; the
    // buffer is empty after it until output is retrieved or provided.
    std::vector<uint8_t> takeInput();

    void setInformation(size_t bytes);
    size_t information() const;

    // Ends the request; from any thread, exactly once. The reference is
    // invalid afterwards.
    void complete(NTSTATUS status);
    void completeWithInformation(NTSTATUS status, size_t bytes);

    // STATUS_CANCELLED when the request was cancelled before it could be
    // marked: the caller must complete it then.
    NTSTATUS markCancelable(std::function<void(Request&)> cancelRoutine);
    // STATUS_CANCELLED when the cancel routine has run or is about to run:
    // the cancel routine completes the request then, the caller must not.
    NTSTATUS unmarkCancelable();
    bool isCanceled() const;

    // Answer to a queue's stop callback.
    void stopAcknowledge(bool requeue);

    explicit Request(std::unique_ptr<RequestState> state);
    ~Request();
    RequestState& state() const { return *state_; }

private:
    std::unique_ptr<RequestState> state_;
};

// ---- Event log ---------------------------------------------------------------

// Formats the message text of messageId with the device name as %1 and the
// strings as %2, %3, ... and writes it to the host's event log (a file in the
// runtime folder, and standard error).
NTSTATUS writeEventLog(const Device* device, uint32_t messageId, uint32_t uniqueValue,
                       const std::vector<std::string>& strings);

}  // namespace wdf
