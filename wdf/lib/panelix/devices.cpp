/*
 * Finds, edits and creates devices in the registry's Enum tree, where a device is addressed by its
 * instance path of enumerator, device ID and instance. Every function opens the keys it needs
 * afresh and nothing is cached, so a Device is a snapshot that later changes do not reach.
 * Installing a virtual board picks a free instance number first and then registers the board under
 * it.
 */
#include "panelix/devices.h"

#include "panelix/friendly_name.h"

#include <registry/registry.h>

#include <cstdio>

namespace panelix {
namespace {

constexpr const char* kEnumPath = "System\\CurrentControlSet\\Enum";
constexpr const char* kVirtualBoardList = "ROOT\\PHANTBUS";
// Bit 0 of ConfigFlags, written by setDeviceDisabled and read back by problemOf.
constexpr std::uint32_t kDisabledFlag = 0x1;
constexpr std::uint32_t kBusTypeVirtual = 7;

// A key that is absent or cannot be listed counts as having no children, so the nested loops in
// enumerateDevices simply pass over it.
std::vector<std::string> subKeys(const std::string& path)
{
    const auto key = reg::Key::open(reg::Root::Machine, path);
    if (!key.ok())
        return {};
    return key.value.subKeyNames().valueOr({});
}

// Being disabled takes precedence: the failure code is looked at only for an enabled device, and a
// missing code counts as no failure.
std::uint32_t problemOf(const reg::Key& device, std::uint32_t configFlags)
{
    if (configFlags & kDisabledFlag)
        return kProblemDisabled;
    const auto hardware = device.open("Device Parameters");
    if (hardware.ok() && hardware.value.queryDword("FailReasonCode").valueOr(0) != 0)
        return kProblemFailedStart;
    return kProblemNone;
}

}  // namespace

std::string deviceKeyPath(const std::string& instancePath)
{
    return std::string(kEnumPath) + "\\" + instancePath;
}

std::string hardwareKeyPath(const std::string& instancePath)
{
    return deviceKeyPath(instancePath) + "\\Device Parameters";
}

std::string serviceParametersKeyPath(const std::string& service)
{
    return "System\\CurrentControlSet\\Services\\" + service + "\\Parameters";
}

// Only a device key that cannot be opened gives nothing. Missing values become empty texts or
// zero, so a sparsely described device is still returned.
std::optional<Device> findDevice(const std::string& instancePath)
{
    const auto key = reg::Key::open(reg::Root::Machine, deviceKeyPath(instancePath));
    if (!key.ok())
        return std::nullopt;
    Device device;
    device.instancePath = instancePath;
    device.description = key.value.queryString("DeviceDesc").valueOr("");
    device.friendlyName = key.value.queryString("FriendlyName").valueOr("");
    device.deviceClass = key.value.queryString("Class").valueOr("");
    device.service = key.value.queryString("Service").valueOr("");
    device.location = key.value.queryString("LocationInformation").valueOr("");
    device.configFlags = key.value.queryDword("ConfigFlags").valueOr(0);
    device.problem = problemOf(key.value, device.configFlags);
    return device;
}

std::vector<Device> enumerateDevices()
{
    std::vector<Device> devices;
    for (const auto& enumerator : subKeys(kEnumPath)) {
        const std::string enumeratorPath = std::string(kEnumPath) + "\\" + enumerator;
        for (const auto& deviceId : subKeys(enumeratorPath)) {
            for (const auto& instance : subKeys(enumeratorPath + "\\" + deviceId)) {
                // The key is opened again by its full path; one that cannot be opened is left out
                // without ending the walk.
                if (auto device = findDevice(enumerator + "\\" + deviceId + "\\" + instance))
                    devices.push_back(std::move(*device));
            }
        }
    }
    return devices;
}

bool setDeviceDisabled(const std::string& instancePath, bool disabled)
{
    const auto key = reg::Key::open(reg::Root::Machine, deviceKeyPath(instancePath));
    if (!key.ok())
        return false;
    const std::uint32_t flags = key.value.queryDword("ConfigFlags").valueOr(0);
    // The other flags are carried over: with flags 0x5, enabling the device stores 0x4. Only the
    // registry value changes here.
    return key.value.setDword("ConfigFlags", disabled ? flags | kDisabledFlag : flags & ~kDisabledFlag).ok();
}

bool setFriendlyName(const std::string& instancePath, const std::string& name)
{
    const auto key = reg::Key::open(reg::Root::Machine, deviceKeyPath(instancePath));
    return key.ok() && key.value.setString("FriendlyName", name).ok();
}

// Creates the device key if needed, so an instance path that is already registered has its values
// written again rather than being refused.
void registerVirtualBoard(const std::string& instancePath)
{
    const auto key = reg::Key::create(reg::Root::Machine, deviceKeyPath(instancePath));
    if (!key.ok())
        return;
    key.value.setString("DeviceDesc", kVirtualBoardDescription);
    key.value.setString("Class", "CAN");
    key.value.setString("Service", kVirtualBoardService);
    key.value.setString("LocationInformation", "Virtual bus");
    const auto hardware = key.value.create("Device Parameters");
    if (hardware.ok())
        hardware.value.setDword("BusTypeID", kBusTypeVirtual);
    const std::string description = kVirtualBoardDescription;
    // The argument holds two quoted strings, the plain description and the description followed by
    // (%d). It is passed on after the device's values have been written.
    nameDevice("\"" + description + "\" \"" + description + " (%d)\"");
}

std::string installVirtualBoard()
{
    const auto existing = subKeys(std::string(kEnumPath) + "\\" + kVirtualBoardList);
    unsigned next = 0;
    for (const auto& name : existing)
        next = std::max(next, unsigned(std::strtoul(name.c_str(), nullptr, 10)) + 1);
    char instance[16];
    std::snprintf(instance, sizeof instance, "%04u", next);
    const std::string instancePath = std::string(kVirtualBoardList) + "\\" + instance;
    registerVirtualBoard(instancePath);
    return instancePath;
}

}  // namespace panelix
