#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The present devices, as the device manager sees them: every key three
// levels below the machine's System\CurrentControlSet\Enum is one device
// ("ROOT\PHANTBUS\0000"), with its values and its hardware key
// "Device Parameters".
namespace panelix {

inline constexpr std::uint32_t kProblemNone = 0;
inline constexpr std::uint32_t kProblemFailedStart = 10;
inline constexpr std::uint32_t kProblemDisabled = 22;

struct Device {
    std::string instancePath;
    std::string description;  // DeviceDesc
    std::string friendlyName;  // FriendlyName, empty when there is none
    std::string deviceClass;  // Class
    std::string service;  // Service
    std::string location;  // LocationInformation
    std::uint32_t configFlags = 0;  // bit 0: disabled
    std::uint32_t problem = kProblemNone;

    // What the device manager shows: the friendly name, else the description.
    const std::string& shownName() const { return friendlyName.empty() ? description : friendlyName; }
};

// The registry path of a device's key and of its hardware key.
std::string deviceKeyPath(const std::string& instancePath);
std::string hardwareKeyPath(const std::string& instancePath);
std::string serviceParametersKeyPath(const std::string& service);

// All present devices, in key-name order.
std::vector<Device> enumerateDevices();
std::optional<Device> findDevice(const std::string& instancePath);

// Sets or clears the disabled bit of ConfigFlags; false when there is no such device.
bool setDeviceDisabled(const std::string& instancePath, bool disabled);
bool setFriendlyName(const std::string& instancePath, const std::string& name);

// The virtual board's device description and the service that drives it.
inline constexpr const char* kVirtualBoardDescription = "Orvek Virtual CAN Interface";
inline constexpr const char* kVirtualBoardService = "phantbus";

// Adds a virtual board under ROOT\PHANTBUS with the next free instance
// number and names it; answers its instance path.
std::string installVirtualBoard();
// Writes description, class, service and bus type of a virtual board
// whose key exists (or is made) at instancePath, and names it.
void registerVirtualBoard(const std::string& instancePath);

}  // namespace panelix
