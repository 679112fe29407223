#pragma once

#include "vylan/vylan.h"

// The VYLAN entry points an installed library may lack; null when missing.
struct OptionalDriverEntries {
    PFN_canReadT canReadT = nullptr;
    PFN_canReadX canReadX = nullptr;
    PFN_canSetBaudrateX canSetBaudrateX = nullptr;
    PFN_canIdRegionAdd canIdRegionAdd = nullptr;
};

// Binds the optional entry points by name once per process: 0 when the
// library and canReadT were found, else −1.
int resolveOptionalDriverEntries();
const OptionalDriverEntries& optionalDriverEntries();
// Hardware timestamps can be used (canReadT is bound).
bool driverTimestampsUsable();
