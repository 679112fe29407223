#pragma once

#include <cstdint>
#include <optional>

namespace vylansim {

// Units a simulated net carries (registry value Units<n>).
constexpr uint32_t kUnitCanFd = 0x1;
constexpr uint32_t kUnitLin = 0x2;
constexpr uint32_t kUnitErrorInjection = 0x4;
constexpr uint32_t kUnitIrigB = 0x8;
constexpr uint32_t kDefaultUnits = kUnitCanFd | kUnitErrorInjection | kUnitIrigB;

struct NetConfig {
    unsigned instance;
    uint32_t units;
    bool lin() const { return units & kUnitLin; }  // a LIN net is LIN only
};

// The instance of HKLM "Software\Orvek\CanInterfaces\Simulated" whose
// Net<n> is the net (the lowest instance wins); nothing when none is.
std::optional<NetConfig> findNetConfig(int32_t net);

}  // namespace vylansim
