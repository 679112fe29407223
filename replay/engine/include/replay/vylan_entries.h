#pragma once

#include "vylan/vylan.h"

namespace replay {

// The optional VYLAN entry points that CAN FD playback needs, bound by name
// once; both or neither.
struct OptionalVylanEntries {
    PFN_canSendX canSendX = nullptr;
    PFN_canSetBaudrateX canSetBaudrateX = nullptr;
    bool available() const { return canSendX && canSetBaudrateX; }
};

// Loads the VYLAN library by name on first use (it stays loaded).
const OptionalVylanEntries& optionalVylanEntries();

}  // namespace replay
