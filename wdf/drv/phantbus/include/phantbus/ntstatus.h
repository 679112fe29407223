#pragma once

#include "wdfhost/ntstatus.h"

// The core returns kernel status values and VYLAN result codes (0xE00000xx)
// through the same 32-bit word; STATUS_DEVICE_BUSY marks a close or node
// request that is deferred.
namespace phantbus {
using namespace kernel_status;
}
