#pragma once

#include "obexa/obexa.h"
#include "vylan/vylan.h"

namespace obexa {

// Turns a VYLAN or Windows result into the library's result code.
CanCalResult mapVylanResult(VYLAN_RESULT code);

}  // namespace obexa
