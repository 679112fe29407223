#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What a device page holds and writes: the device's settings from its
// hardware key and its service's parameters, and what the adapter reports.
namespace panelix {

// Device capability bits that gate the settings.
inline constexpr std::uint32_t kCapSmartDisconnect = 0x80;
inline constexpr std::uint32_t kCapTxInhibit = 0x4000000;
inline constexpr std::uint32_t kCapThreadPriority = 0x8000000;
inline constexpr std::uint32_t kCapLowLatencyTimer = 0x10000000;
inline constexpr std::uint32_t kCapTimestampLatch = 0x20000000;
inline constexpr std::uint32_t kCapSmartSuspend = 0x40000000;

struct PageRecord {
    std::string instancePath;
    std::string deviceName;  // friendly name, else description
    std::string service;
    int instanceNumber = 0;  // the number after the first "(" of the name
    bool running = true;  // neither disabled nor with a problem
    std::uint32_t busType = ~0u;
    std::uint32_t failReasonCode = 0;
    int baseNet = -1;  // -1: not known
    std::uint32_t devCapabilities = 0;
    std::uint32_t smartDisconnect = 0;
    std::uint32_t modeTimestamp = 0;
    std::uint32_t smartSuspend = 0;
    std::uint16_t driverVersion = 0;  // from the adapter
    std::uint32_t traceMask = 0;
    std::uint32_t lowLatencyTimer = 0;
    std::uint32_t systemThreadPrio = 16;
    std::uint32_t txInhibitTime = 0;
};

// Reads the page record of a present device; nothing when there is none.
std::optional<PageRecord> loadPageRecord(const std::string& instancePath);

// The driver version decides whether Smart Suspend is offered.
void applyDriverVersion(PageRecord& page, std::uint16_t driverVersion);

// Writes the service parameters and the device's hardware values: the base
// net always, the others as the capabilities and the driver version allow.
// The priority and transmit pause are the ones the page holds.
void writeDeviceSettings(const PageRecord& page, int baseNet, bool smartDisconnect, std::uint32_t timestampLatch);

}  // namespace panelix
