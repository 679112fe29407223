#pragma once

#include "vylan/vylan.h"

#include <cstdint>
#include <optional>
#include <utility>

// What a LIN net accepts: its open modes, identifiers and bit rates.
namespace vylansim::lin {

constexpr uint32_t kDefaultBaud = 0xFFFFFFFF;  // the bus's default rate
constexpr uint32_t kDefaultRate = 19200;
constexpr int32_t kLastId = 63;
constexpr uint32_t kRegionIdFlag = 0x30000;  // a LIN identifier as a region start

bool acceptsMode(uint32_t mode);
// The mode of the driver-host handle that carries a LIN handle's frames.
uint32_t carrierMode(uint32_t mode);
// The rate of a bit-rate word in bit/s; nothing for a word LIN refuses.
std::optional<uint32_t> rateOf(uint32_t baud);
struct IdRun {
    int32_t first;
    int32_t last;
};
// The LIN identifiers of an enable request: a run of plain identifiers, or
// one identifier with kRegionIdFlag as a region of one; nothing when it
// names anything else.
std::optional<IdRun> idsOfRange(int32_t first, int32_t last);

}  // namespace vylansim::lin
