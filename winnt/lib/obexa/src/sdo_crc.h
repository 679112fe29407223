#pragma once

// The CRC of block transfers: polynomial 0x1021, most significant bit
// first, no reflection, no final XOR; a transfer starts from 0
// (CRC-16/XMODEM, check value 0x31C3 for "123456789").

#include <cstdint>

namespace obexa::sdo {

// Carries the CRC seed on over len bytes; len 0 or less returns seed.
uint16_t crc16(const uint8_t* data, int32_t len, uint16_t seed);

}  // namespace obexa::sdo
