#pragma once

#include <cstdint>

#include "replay/replay_log.h"

// The time a frame occupies the bus: its exact bit count, stuff bits
// included, and its duration at given bit rates.
namespace replay {

// One step of the CAN CRC-15 (register of 15 bits).
std::uint16_t crc15Step(std::uint16_t crc, bool bit);

// Computes and caches frame.bitCount: the total bits of a classic frame;
// for CAN FD, bits 0-5 the arbitration-phase bits and bits 6-15 the
// data-phase bits.
void frameBitCount(ReplayFrame& frame);

// Duration in µs at a nominal and a data-phase rate in kbit/s; 0 at a
// nominal rate of 0.
long double frameDurationUs(ReplayFrame& frame, double nominalKbit, double dataKbit);

}  // namespace replay
