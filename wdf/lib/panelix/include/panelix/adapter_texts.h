#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The texts a device page shows for what the driver and the adapter report.
namespace panelix {

// "%X.%X.%X" of v >> 12, (v >> 8) & 0xF and v & 0xFF.
std::string versionText(std::uint16_t version);
// Two letters from the top bytes' nibbles and six or more digits; 0 is "n/a".
std::string serialText(std::uint32_t serial);
std::string busTypeText(std::uint32_t busType);
// The controller's name, or "" for an index without one.
std::string controllerText(std::uint8_t index);

// The status line: a failed start, a firmware update or a board status;
// "Device Info" when all is well.
std::string statusLineText(std::uint32_t failReasonCode, bool firmwareUpdate, std::uint16_t boardStatus);

// Smart Suspend is not offered by drivers up to 9735 and from 0x3000 to 0x4001.
bool driverKeepsSmartSuspend(std::uint16_t driverVersion);

struct CapabilityLabel {
    std::uint32_t bits;  // any of them shows the label
    const char* text;
};
const std::vector<CapabilityLabel>& capabilityLabels();

}  // namespace panelix
