#pragma once

#include <cstdint>

namespace vylan {

// The name of a VYLAN result code ("VYLAN_RX_TIMEOUT"), or null when the
// code has none.
const char* errorName(uint32_t code);

}  // namespace vylan
