#pragma once

// Bus statistics of a virtual net: frames, data bytes and bits on the bus,
// stuff bits included, counted per frame that the virtual board sends.

#include "vylan/vylan.h"

#include <cstdint>

namespace phantbus {

constexpr uint32_t BUS_DLC_CODES = 16;

struct BusStatistics {
    // What the statistics request reports: the 11-bit and 29-bit data and
    // remote frames, data bytes, CAN FD frames and bits (the board's
    // transmit fields); the other fields stay 0 on a virtual net.
    CAN_BUS_STATISTIC counters{};
    // Frames so far per data length code, 11-bit and 29-bit. They pick the
    // stuff bits of the next frame and are not reported.
    uint32_t frameCounters[2][BUS_DLC_CODES]{};
};

// Payload bytes of a length byte: 0 for a classic remote frame, the CAN FD
// lengths for codes 9-15 of a CAN FD frame, at most 8 for a classic one.
uint32_t bus_payload_bytes(uint8_t len);

// Stuff bits of the n-th frame (n counted modulo 32) with this data length code.
uint8_t bus_stuff_bits(bool fd, uint32_t dlc, uint32_t n);

// Bits on the bus of one frame, stuff bits included; n as above.
uint32_t bus_frame_bits(uint32_t id, uint8_t len, uint32_t n);

// Counts one frame that went out without error. Run under the net's spin lock.
void bus_statistics_count(BusStatistics& statistics, const CMSG_X& frame);

}  // namespace phantbus
