#pragma once

// The identifier requests of a handle, as the I/O-control interface hands
// them on. Each runs with the net's fast mutex held.

#include "phantbus/ntstatus.h"

#include <cstdint>

namespace phantbus {

struct FILE_CONTEXT;

// Enables identifiers first-last with the handle's default filter flags, or
// disables them when bit 31 of first is set. A 29-bit first covers the
// whole 29-bit space and becomes the 29-bit acceptance code.
NTSTATUS orvekcanIdEnable(FILE_CONTEXT* file, uint32_t first, uint32_t last);
// The same for count identifiers from identifier; count comes back as the
// number handled.
NTSTATUS orvekcanIdRegion(FILE_CONTEXT* file, uint32_t identifier, uint32_t& count);
// The don't-care bits of the 29-bit acceptance code.
NTSTATUS orvekcanSet29BitMask(FILE_CONTEXT* file, uint32_t mask);

}  // namespace phantbus
