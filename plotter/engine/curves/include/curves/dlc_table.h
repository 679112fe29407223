#pragma once

#include <cstdint>

// The data length of a frame from the len byte of a VYLAN frame record:
// classic frames DLC 0-8 as they are and 9-15 as 8, remote requests 0; CAN FD
// frames (bit 7) the CAN FD lengths up to 64. Bits 5 and 6 do not count.
std::uint8_t dlcToDataLength(std::uint8_t len);
