#pragma once

#include <cstdint>
#include <string>

// Names of the numbers the CAN interface reports: feature flags, bus and
// controller states, controller types and VYLAN result codes.
namespace processing {

// The interface's feature word as letters, starting with a blank ("Fc 2b Ts
// ..."); CAN-only features are left out in LIN mode.
std::string FormatFeatureFlags(std::uint32_t features, bool timestampsInUse, bool filterMarker, bool linMode = false);

// 0 "Ok", 64 "Warn", 128 "Error Passive", 192 "Bus Off", else "$%02X".
std::string BusStateName(std::uint8_t status);

// By the low byte of the code: "SJA1000", ... "MCSAM", else "$%02X".
std::string ControllerTypeName(std::uint32_t typeCode);

// The code of the first known controller name found in the text; 0 when none.
std::uint8_t ParseControllerType(const std::string& text);

// The symbolic name of a VYLAN result code, "<unknown>" for others.
std::string VylanResultName(std::uint32_t result);

}  // namespace processing
