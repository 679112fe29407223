#pragma once

// What the virtual board reports about itself.

#include <cstdint>

namespace phantbus {

constexpr uint32_t BOARD_FEATURES = 0x28862;
// Features that every net of the driver adds to its board's.
constexpr uint32_t NET_FEATURES_ADDED = 0x718;
constexpr uint8_t BOARD_CONTROLLER_TYPE = 6;
constexpr uint32_t BOARD_CONTROLLER_CLOCK = 80000000;
constexpr uint8_t BOARD_NODE_INFO = 2;

}  // namespace phantbus
