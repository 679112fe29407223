#pragma once

#include "vylan/vylan.h"

namespace vylan {

// The bit stream of a classic frame as a transmitter sends it, with stuff
// bits, CRC and field positions. A non-zero code (a segment code of an
// error code capture register) inverts the first bit of that field, making
// the stream erroneous there.
VYLAN_RESULT formatFrame(const CMSG& frame, FrameLayout& layout, uint32_t code);

}  // namespace vylan
