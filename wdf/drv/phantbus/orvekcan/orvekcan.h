#pragma once

// The virtual CAN driver's binding to the driver framework: the driver-wide
// values, the board of each device, and the framework callbacks.

#include "phantbus/boardrc.h"
#include "phantbus/file_context.h"
#include "phantbus/nucleus.h"
#include "wdfhost/framework.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace orvekcan {

using phantbus::NTSTATUS;

// What the virtual board reports about itself.
constexpr uint16_t kDriverVersion = 0x4200;
constexpr uint16_t kHardwareVersion = 0x1000;  // 1.0.0
constexpr const char* kBoardTypeName = "ROZ_IVEZERUVA";
constexpr const char* kUnknownName = "Unknown";
constexpr size_t kFriendlyNameMax = 20;
constexpr uint32_t kDeviceType = 0x8000;
constexpr const char* kDeviceSddl = "D:P(A;;GA;;;SY)(A;;GRGWGX;;;BA)(A;;GRGW;;;WD)(A;;GR;;;RC)";
constexpr const char* kDeviceInterfaceGuid = "{8D6BD32C-3648-4718-ABDD-EA94E7F67990}";
// Every trace line starts with the driver's trace name.
constexpr const char* kTraceName = "CNULL";

// Driver flags (besides the core's SmartDisconnect 0x80).
constexpr uint32_t DRIVER_FLAG_SMART_SUSPEND = 0x1000000;
constexpr uint32_t DRIVER_FLAG_MODE_TIMESTAMP = 0x20000000;

// Values read at driver entry and device add.
struct DriverGlobals {
    uint32_t threadPriority = 16;  // of the backend threads
    uint32_t lowLatency = 0;  // 100-ns units; 0: off
    uint32_t driverFlags = 0;  // every board's device values ORed in
    uint32_t boardsAdded = 0;  // the next board's card index
};
DriverGlobals& driverGlobals();

// Board power state.
enum class BoardPower : uint32_t { Off = 0, Working = 1, D1 = 2, D2 = 3, D3 = 4 };

// Device context of one virtual board, which carries exactly one net.
struct CAN_CARD {
    uint32_t cardIndex = 0;
    uint32_t baseNet = 0;
    uint32_t features = phantbus::BOARD_FEATURES;
    std::string friendlyName = kUnknownName;
    bool removed = true;
    BoardPower power = BoardPower::Off;
    uint32_t netsStarted = 0;
    std::unique_ptr<phantbus::NetDescriptor> net;
    std::string linkName;  // "\DosDevices\CAN2A" once the link exists
    std::mutex boardMutex;  // file close and removal
    std::string deviceName;
    wdf::Queue* queue = nullptr;
};

inline CAN_CARD& cardOf(const wdf::Device& device)
{
    return *device.context<CAN_CARD>();
}

// The context of a file object: the core's file context, and whether it
// ever attached (a file that did gives its open count back at detach).
struct OrvekcanFile {
    explicit OrvekcanFile(phantbus::NetDescriptor& net) : context(net) { }
    phantbus::FILE_CONTEXT context;
    bool attached = false;
};

// ---- driver and devices

NTSTATUS orvekcanReadParameters(wdf::Driver& driver);
void orvekcanEvtDriverUnload(wdf::Driver& driver);
NTSTATUS orvekcanEvtDeviceAdd(wdf::Driver& driver, wdf::DeviceInit& init);
uint32_t orvekcanReadBaseNet(wdf::DeviceInit& init, uint32_t cardIndex);
NTSTATUS orvekcanInitDeviceRegistry(wdf::Device& device);

// ---- board start, stop, power and removal

NTSTATUS orvekcanEvtDevicePrepareHardware(wdf::Device& device);
NTSTATUS orvekcanEvtDeviceReleaseHardware(wdf::Device& device);
NTSTATUS orvekcanEvtDeviceD0Entry(wdf::Device& device, wdf::PowerState previous);
NTSTATUS orvekcanEvtDeviceD0EntryPostInterruptsEnabled(wdf::Device& device, wdf::PowerState previous);
NTSTATUS orvekcanEvtDeviceD0ExitPreInterruptsDisabled(wdf::Device& device, wdf::PowerState target);
NTSTATUS orvekcanEvtDeviceD0Exit(wdf::Device& device, wdf::PowerState target);
void orvekcanEvtDeviceSurpriseRemoval(wdf::Device& device);
void orvekcanEvtDeviceContextCleanup(wdf::Device& device);

// ---- files

void orvekcanEvtDeviceFileCreate(wdf::Device& device, wdf::Request& request, wdf::FileObject& file);
void orvekcanEvtFileCleanup(wdf::FileObject& file);
void orvekcanEvtFileClose(wdf::FileObject& file);

// ---- requests

void orvekcanEvtIoDeviceControl(wdf::Queue& queue, wdf::Request& request, size_t outputLength, size_t inputLength,
                                uint32_t controlCode);
void orvekcanEvtIoStop(wdf::Queue& queue, wdf::Request& request, uint32_t actionFlags);

}  // namespace orvekcan
