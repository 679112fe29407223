/*
 * Converts timestamp ticks to real time through 128-bit products; both functions divide by the
 * frequency, which must not be 0.
 */
#include "entry_time.h"

#include <limits>

namespace tavrel {

EntryTime entryTime(uint64_t timestamp, uint64_t frequency)
{
    // 3,001,000 ticks at 2 MHz are 1,500,500 microseconds, returned as 1500 and 500.
    const auto microseconds = uint64_t((unsigned __int128)timestamp * 1'000'000u / frequency);
    return {uint32_t(microseconds / 1000), uint32_t(microseconds % 1000)};
}

uint64_t timestampWrapMicroseconds(uint64_t frequency)
{
    const unsigned __int128 wrap = (unsigned __int128)std::numeric_limits<uint64_t>::max() * 1'000'000u / frequency;
    // Below 1 MHz the quotient no longer fits 64 bits and is capped.
    return wrap > std::numeric_limits<uint64_t>::max() ? std::numeric_limits<uint64_t>::max() : uint64_t(wrap);
}

}  // namespace tavrel
