#pragma once

#include "vylan/vylan.h"

#include <cstdint>

namespace vylan {

// What a call ends with when the driver host is gone (died, or its board was
// removed): the device-removed result, at once and never a hang.
constexpr uint32_t kHostGoneStatus = 0xC00002B6;  // STATUS_DEVICE_REMOVED

// The VYLAN result for a driver status. VYLAN codes (0xE00000xx) pass as
// they are; kernel status values become the Windows error numbers callers
// check. `handleClosing`: the call ended because another thread closed the
// handle, which callers expect as VYLAN_HANDLE_FORCED_CLOSE.
VYLAN_RESULT resultFromStatus(uint32_t status, bool handleClosing = false);

}  // namespace vylan
