#pragma once

// Frames and time records as frame intake hands them to the capture buffer.

#include "core/frame_records.h"

#include <vylan/vylan.h>

#include <cstdint>
#include <vector>

namespace captest {

// The data length code of a CAN FD length (rounded up to the next valid one).
uint8_t DlcOfFdLength(uint32_t length);

// A frame with data bytes first, first + 1, ...
CMSG_T Classic(uint32_t id, uint8_t dlc, uint8_t first = 0, bool remote = false);
// A CAN FD frame of length bytes (a valid CAN FD length) with data bytes first, first + 1, ...
CMSG_X Fd(uint32_t id, uint32_t length, uint8_t first = 0);

// Time of a frame at the given microsecond since 1970, hardware time stamps.
FrameTimeRecord HardwareTime(int64_t microseconds, uint32_t frameNumber, uint16_t flags);
// Time without hardware time stamps: milliseconds only.
FrameTimeRecord SoftwareTime(int64_t milliseconds, uint32_t frameNumber, uint16_t flags);

// The time-record flags frame intake gives a classic or CAN FD frame.
uint16_t ClassicFlags(const CMSG_T& frame);
uint16_t FdFlags(uint32_t length);

}  // namespace captest
