#pragma once

#include <cstdint>

namespace tavrel {

struct EntryTime {
    uint32_t milliseconds = 0;
    uint32_t microseconds = 0;  // 0 to 999
};

// The real time of a timestamp of frequency ticks per second, in
// milliseconds (wrapping at 32 bits) and microseconds, computed without
// the wrap of a 64-bit product.
EntryTime entryTime(uint64_t timestamp, uint64_t frequency);

// Microseconds after which the timestamp itself wraps (traced).
uint64_t timestampWrapMicroseconds(uint64_t frequency);

}  // namespace tavrel
