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

// Counts one frame that went out without error. Run under the net's spin lock.
void bus_statistics_count(BusStatistics& statistics, const CMSG_X& frame);

// The frames of a batch, counted apart from the net's statistics (which
// only the net's mutex, held for the batch, changes meanwhile) and added to
// them in one step.
class BusStatisticsBatch {
public:
    // Continues where the net's statistics stand.
    explicit BusStatisticsBatch(const BusStatistics& net);
    void count(const CMSG_X& frame) { bus_statistics_count(counted_, frame); }
    // Run under the net's spin lock.
    void addTo(BusStatistics& net) const;

private:
    BusStatistics counted_;  // counters from zero, frame counters from the net's
    uint32_t startCounters_[2][BUS_DLC_CODES];
};

}  // namespace phantbus
