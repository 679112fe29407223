// Device add: one device per virtual board, with its names, registry values
// and I/O queue.

#include "event_log.h"
#include "orvekcan.h"

#include "phantbus/osif.h"

#include <algorithm>
#include <cstdio>

namespace orvekcan {
namespace {

using phantbus::osif_dbg_print;
using phantbus::OSIF_TRACE_ERROR;
using phantbus::OSIF_TRACE_INIT;

// The default net is the card index plus this: the first board gets 42, the fourth 45.
constexpr uint32_t kFirstBaseNet = 42;
constexpr uint32_t kLastNet = 255;
// What the board offers the property pages: SmartSuspend, LowLatencyTimer
// and SystemThreadPrio.
constexpr uint32_t kDevCapabilities = 0x58000000;

// Hexadecimal, as in the symbolic link made when the hardware is prepared: net 42 is \Device\CAN2A
// here and CAN2A there.
std::string deviceName(uint32_t baseNet)
{
    char name[32];
    std::snprintf(name, sizeof name, "\\Device\\CAN%X", baseNet);
    return name;
}

// A value that is missing or cannot be read counts as 0, so a setting is off until the registry
// turns it on.
uint32_t queryFlag(const wdf::RegistryKey& key, const char* name)
{
    uint32_t value = 0;
    return wdf::NT_SUCCESS(key.queryULong(name, value)) ? value : 0;
}

// On the way up the framework calls prepareHardware, d0Entry and then
// d0EntryPostInterruptsEnabled. On the way down it calls d0ExitPreInterruptsDisabled, d0Exit and
// releaseHardware. The callbacks rely on this order, for example for the net that prepareHardware
// creates and the later ones use.
wdf::PnpPowerCallbacks pnpPowerCallbacks()
{
    wdf::PnpPowerCallbacks callbacks;
    callbacks.prepareHardware = orvekcanEvtDevicePrepareHardware;
    callbacks.releaseHardware = orvekcanEvtDeviceReleaseHardware;
    callbacks.d0Entry = orvekcanEvtDeviceD0Entry;
    callbacks.d0EntryPostInterruptsEnabled = orvekcanEvtDeviceD0EntryPostInterruptsEnabled;
    callbacks.d0ExitPreInterruptsDisabled = orvekcanEvtDeviceD0ExitPreInterruptsDisabled;
    callbacks.d0Exit = orvekcanEvtDeviceD0Exit;
    callbacks.surpriseRemoval = orvekcanEvtDeviceSurpriseRemoval;
    return callbacks;
}

std::string friendlyNameOf(const wdf::Device& device)
{
    std::string name;
    // An empty name is handled like a failed query, so event log entries have some text to show
    // for the board.
    if (const NTSTATUS status = device.queryFriendlyName(name); !wdf::NT_SUCCESS(status) || name.empty()) {
        osif_dbg_print(OSIF_TRACE_ERROR, "%s: Getting friendly name failed with %x\n", kTraceName, status);
        return kUnknownName;
    }
    return name.substr(0, kFriendlyNameMax);
}

// Steps after the device exists; a failure leaves the device to its clean-up.
NTSTATUS setUpDevice(wdf::Device& device, const wdf::RegistryKey& deviceKey, CAN_CARD& card)
{
    // A failure here is only traced and the set-up goes on, because the board can run without
    // these optional settings.
    if (const NTSTATUS status = orvekcanInitDeviceRegistry(device); !wdf::NT_SUCCESS(status))
        osif_dbg_print(OSIF_TRACE_ERROR, "%s - Initializing registry (card %d) failed - %X\n", kTraceName,
                       int(card.cardIndex), status);
    // Both names are filled in before the queue and the interface are created, because the failure
    // reports of those steps use them.
    card.friendlyName = friendlyNameOf(device);
    card.deviceName = device.name();

    const wdf::QueueConfig queueConfig{orvekcanEvtIoDeviceControl, orvekcanEvtIoStop};
    if (const NTSTATUS status = device.createDefaultQueue(queueConfig, &card.queue); !wdf::NT_SUCCESS(status)) {
        osif_dbg_print(OSIF_TRACE_ERROR, "%s - Error in configuring ioctl Queue 0x%x\n\n", kTraceName, status);
        orvekcanWriteEventLog(&device, MSG_INSUFFICIENT_RESOURCES, UNIQUE_QUEUE, {card.friendlyName});
        orvekcanWriteFailReasonCode(deviceKey, FAIL_QUEUE);
        return status;
    }
    if (const NTSTATUS status = device.createDeviceInterface(kDeviceInterfaceGuid); !wdf::NT_SUCCESS(status)) {
        osif_dbg_print(OSIF_TRACE_ERROR, "%s - Error creating device interface 0x%x\n", kTraceName, status);
        orvekcanWriteEventLog(&device, MSG_INTERFACE_FAILED, 0, {card.deviceName});
        orvekcanWriteFailReasonCode(deviceKey, FAIL_INTERFACE);
        return status;
    }
    return wdf::STATUS_SUCCESS;
}

}  // namespace

uint32_t orvekcanReadBaseNet(wdf::DeviceInit& init, uint32_t cardIndex)
{
    wdf::RegistryKey key;
    uint32_t baseNet = cardIndex + kFirstBaseNet;
    // Without a key there is nowhere to store a choice, so the default is limited to the last net
    // and used as it is.
    if (!wdf::NT_SUCCESS(init.openDeviceKey(key)))
        return std::min(baseNet, kLastNet);
    // A missing or too large value is replaced and written back, so the next start reads a valid
    // one. A stored 300, for example, becomes 255.
    if (!wdf::NT_SUCCESS(key.queryULong("BaseNet", baseNet)) || baseNet > kLastNet) {
        baseNet = std::min(baseNet, kLastNet);
        key.assignULong("BaseNet", baseNet);
    }
    return baseNet;
}

NTSTATUS orvekcanInitDeviceRegistry(wdf::Device& device)
{
    wdf::RegistryKey key;
    if (const NTSTATUS status = device.openDeviceKey(key); !wdf::NT_SUCCESS(status))
        return status;
    // The result of this write is returned only at the end, so a failed write does not keep the
    // flags below from being read.
    const NTSTATUS status = key.assignULong("DevCapabilities", kDevCapabilities);
    const uint32_t smartDisconnect = queryFlag(key, "SmartDisconnect");
    const uint32_t smartSuspend = queryFlag(key, "SmartSuspend");
    const uint32_t modeTimestamp = queryFlag(key, "ModeTimestamp");
    // These flags are shared by the whole driver and are only ever added to here. A setting on one
    // board therefore also reaches boards whose nets are created later, as createNet copies the
    // flags into each new net.
    uint32_t& flags = driverGlobals().driverFlags;
    flags |= queryFlag(key, "ModeFlags");
    if (smartDisconnect)
        flags |= phantbus::DRIVER_FLAG_SMART_DISCONNECT;
    if (smartSuspend)
        flags |= DRIVER_FLAG_SMART_SUSPEND;
    if (modeTimestamp)
        flags |= DRIVER_FLAG_MODE_TIMESTAMP;
    osif_dbg_print(OSIF_TRACE_INIT, "%s - Capabilities: %08x\n", kTraceName, kDevCapabilities);
    osif_dbg_print(OSIF_TRACE_INIT, "%s - Smart Disconnect: %08x\n", kTraceName, smartDisconnect);
    osif_dbg_print(OSIF_TRACE_INIT, "%s - Smart Suspend: %08x\n", kTraceName, smartSuspend);
    osif_dbg_print(OSIF_TRACE_INIT, "%s - Mode Timestamp: %08x\n", kTraceName, modeTimestamp);
    return status;
}

NTSTATUS orvekcanEvtDeviceAdd(wdf::Driver&, wdf::DeviceInit& init)
{
    // The count goes up only at the end of a successful add. After a failure the next board gets
    // the same index, and with it the same default net.
    const uint32_t cardIndex = driverGlobals().boardsAdded;
    wdf::RegistryKey deviceKey;
    init.openDeviceKey(deviceKey);
    // Clears the code of an earlier attempt; a failure further down stores its own.
    orvekcanWriteFailReasonCode(deviceKey, 0);

    // The callbacks, the file events and the name are properties of the init structure, so they
    // have to be set before the device is created from it.
    init.setPnpPowerCallbacks(pnpPowerCallbacks());
    const uint32_t baseNet = orvekcanReadBaseNet(init, cardIndex);
    init.setFileObjectConfig({orvekcanEvtDeviceFileCreate, orvekcanEvtFileCleanup, orvekcanEvtFileClose});

    const std::string name = deviceName(baseNet);
    NTSTATUS status = init.assignName(name);
    // The security descriptor is assigned only if the name was accepted, and the check below
    // handles a failure of either step.
    if (wdf::NT_SUCCESS(status))
        status = init.assignSddl(kDeviceSddl);
    if (!wdf::NT_SUCCESS(status)) {
        osif_dbg_print(OSIF_TRACE_ERROR, "%s - Failed to assign device name %s (%08x)\n", kTraceName, name.c_str(),
                       status);
        // No device exists yet, so the event is written without one and names the intended device
        // in its text.
        orvekcanWriteEventLog(nullptr, MSG_INSUFFICIENT_RESOURCES, UNIQUE_NAME_ASSIGN, {name});
        orvekcanWriteFailReasonCode(deviceKey, FAIL_NAME_ASSIGN);
        return status;
    }
    init.setDeviceType(kDeviceType);
    init.setExclusive(false);

    wdf::Device* device = nullptr;
    status = wdf::Device::create(init, orvekcanEvtDeviceContextCleanup, &device);
    if (!wdf::NT_SUCCESS(status)) {
        osif_dbg_print(OSIF_TRACE_ERROR, "%s - WdfDeviceCreate (card %d) failed - %X\n", kTraceName, int(cardIndex),
                       status);
        orvekcanWriteEventLog(nullptr, MSG_CANNOT_CREATE_NET, UNIQUE_DEVICE_CREATE + baseNet,
                              {netNumberText(baseNet), kUnknownName});
        orvekcanWriteFailReasonCode(deviceKey, FAIL_NET_DEVICE + (baseNet & 0xFF));
        return status;
    }
    auto card = std::make_shared<CAN_CARD>();
    card->cardIndex = cardIndex;
    card->baseNet = baseNet;
    // The card is attached before the remaining steps, so that the clean-up callback finds it if
    // one of them fails.
    device->setContext(card);
    status = setUpDevice(*device, deviceKey, *card);
    if (wdf::NT_SUCCESS(status))
        ++driverGlobals().boardsAdded;
    return status;
}

}  // namespace orvekcan
