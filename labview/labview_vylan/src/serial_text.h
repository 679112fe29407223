#pragma once

#include "vylan/vylan.h"

namespace vibridge {

// The serial number of a handle's board as "%c%c%06ld" text, "n/a" when it
// cannot be read or is 0; `text` holds 16 bytes.
void writeSerialText(VYLAN_HANDLE handle, char* text);

}  // namespace vibridge
