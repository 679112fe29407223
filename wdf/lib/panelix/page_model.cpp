/*
 * Moves a device's settings between the registry and the record a page works on. Loading reads the
 * hardware key first, since its DevCapabilities decide which gated values are read from either
 * key, and then the service's parameters. applyDriverVersion may later narrow the capabilities,
 * and writing checks them again. A device is tied to its NET value by the number in its shown
 * name, so a new name can change which value it uses.
 */
#include "panelix/page_model.h"

#include "panelix/adapter_texts.h"
#include "panelix/devices.h"

#include <registry/registry.h>

#include <cstdlib>

namespace panelix {
namespace {

int instanceNumberOf(const std::string& name)
{
    // "CAN (2)" gives 2; a name without a bracket, or with no number after it, gives 0.
    const auto open = name.find('(');
    return open == std::string::npos ? 0 : std::atoi(name.c_str() + open + 1);
}

std::string netValueName(int instanceNumber)
{
    // Device numbers count from 1 and value names from 0, so 2 gives NET1. The mask turns a
    // missing number, 0, into NET255.
    return "NET" + std::to_string((instanceNumber - 1) & 0xFF);
}

}  // namespace

std::optional<PageRecord> loadPageRecord(const std::string& instancePath)
{
    const auto device = findDevice(instancePath);
    if (!device)
        return std::nullopt;
    PageRecord page;
    page.instancePath = instancePath;
    page.deviceName = device->shownName();
    page.service = device->service;
    page.running = device->problem == kProblemNone;
    page.instanceNumber = instanceNumberOf(page.deviceName);

    if (const auto hardware = reg::Key::open(reg::Root::Machine, hardwareKeyPath(instancePath)); hardware.ok()) {
        const reg::Key& key = hardware.value;
        page.busType = key.queryDword("BusTypeID").valueOr(~0u);
        page.failReasonCode = key.queryDword("FailReasonCode").valueOr(0);
        // baseNet stays -1 when the value is missing, which lets the service's NET value fill it
        // in below.
        if (const auto baseNet = key.queryDword("BaseNet"); baseNet.ok())
            page.baseNet = int(baseNet.value);
        page.devCapabilities = key.queryDword("DevCapabilities").valueOr(0);
        if (page.devCapabilities & kCapSmartDisconnect)
            page.smartDisconnect = key.queryDword("SmartDisconnect").valueOr(0);
        if (page.devCapabilities & kCapTimestampLatch)
            page.modeTimestamp = key.queryDword("ModeTimestamp").valueOr(0);
        if (page.devCapabilities & kCapSmartSuspend)
            page.smartSuspend = key.queryDword("SmartSuspend").valueOr(0);
    }
    // If the hardware key did not open, devCapabilities is still 0 and the gated values here keep
    // their defaults.
    const auto parameters = reg::Key::open(reg::Root::Machine, serviceParametersKeyPath(page.service));
    if (parameters.ok()) {
        const reg::Key& key = parameters.value;
        page.traceMask = key.queryDword("TraceMask").valueOr(0);
        if (page.devCapabilities & kCapLowLatencyTimer)
            page.lowLatencyTimer = key.queryDword("LowLatencyTimer").valueOr(0);
        if (page.devCapabilities & kCapThreadPriority)
            page.systemThreadPrio = key.queryDword("SystemThreadPrio").valueOr(16);
        if (page.devCapabilities & kCapTxInhibit)
            page.txInhibitTime = key.queryDword("TxInhibitTime").valueOr(0);
        if (page.baseNet < 0) {
            if (const auto net = key.queryDword(netValueName(page.instanceNumber)); net.ok())
                page.baseNet = int(net.value & 0xFF);
        }
    }
    return page;
}

void applyDriverVersion(PageRecord& page, std::uint16_t driverVersion)
{
    page.driverVersion = driverVersion;
    // Clearing the bit also keeps writeDeviceSettings from touching SmartSuspend; a later call
    // with another version does not bring it back.
    if (!driverKeepsSmartSuspend(driverVersion))
        page.devCapabilities &= ~kCapSmartSuspend;
}

void writeDeviceSettings(const PageRecord& page, int baseNet, bool smartDisconnect, std::uint32_t timestampLatch)
{
    // The two keys are written independently: a service key that does not open does not hold back
    // the hardware values.
    if (const auto parameters = reg::Key::open(reg::Root::Machine, serviceParametersKeyPath(page.service));
        parameters.ok()) {
        const reg::Key& key = parameters.value;
        key.setDword(netValueName(page.instanceNumber), std::uint32_t(baseNet));
        // The version is 0 until the adapter has answered, so a write before that leaves the
        // stored trace mask as it is.
        if (page.driverVersion >= 0x3000)
            key.setDword("TraceMask", page.traceMask);
        if (page.devCapabilities & kCapLowLatencyTimer)
            key.setDword("LowLatencyTimer", page.lowLatencyTimer);
        if (page.devCapabilities & kCapThreadPriority)
            key.setDword("SystemThreadPrio", page.systemThreadPrio);
        if (page.devCapabilities & kCapTxInhibit)
            key.setDword("TxInhibitTime", page.txInhibitTime);
    }
    const auto hardware = reg::Key::open(reg::Root::Machine, hardwareKeyPath(page.instancePath));
    if (!hardware.ok())
        return;
    // The net goes here as well as to the NET value, because loadPageRecord takes BaseNet first
    // and NET only when that is missing.
    hardware.value.setDword("BaseNet", std::uint32_t(baseNet));
    hardware.value.setDword("SmartDisconnect", smartDisconnect ? 1 : 0);
    if (page.devCapabilities & kCapSmartSuspend)
        hardware.value.setDword("SmartSuspend", page.smartSuspend);
    hardware.value.setDword("ModeTimestamp", timestampLatch);
}

}  // namespace panelix
