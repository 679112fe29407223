#include "phantbus/bus_statistics.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace phantbus {
namespace {

constexpr uint32_t kFramesPerRow = 32;
constexpr uint8_t kFdLengths[BUS_DLC_CODES] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};

bool isFd(uint8_t len)
{
    return len & VYLAN_LEN_FD;
}
bool isClassicRemote(uint8_t len)
{
    return (len & (VYLAN_LEN_FD | VYLAN_LEN_RTR)) == VYLAN_LEN_RTR;
}
bool isExtended(uint32_t id)
{
    return id & uint32_t(VYLAN_IDFLAG_29BIT);
}

// A virtual net has no bit stream, so each frame gets the stuff bits that
// frames of its length carry on average: `perFrames` stuff bits every
// `frames` frames, spread evenly over the 32 frames of a row.
struct StuffRate {
    uint32_t perFrames;
    uint32_t frames;
    uint32_t phase;
};

// Classic frames by data bytes 0-8.
constexpr StuffRate kClassicRates[9] = {
    {63, 32, 16}, {17, 8, 0}, {7, 3, 0}, {5, 2, 0}, {8, 3, 0}, {14, 5, 0}, {3, 1, 0}, {19, 6, 0}, {10, 3, 0},
};

// CAN FD frames: the fixed stuff bits of the CRC field (6 with the 17-bit
// CRC up to 16 bytes, 7 with the 21-bit one) and one dynamic stuff bit per
// 96 bits of the stuffed part.
constexpr StuffRate fdRate(uint32_t bytes)
{
    const uint32_t fixed = bytes <= 16 ? 6 : 7;
    return {fixed * 96 + 28 + 8 * bytes, 96, 0};
}

constexpr uint8_t stuffOf(const StuffRate& rate, uint32_t n)
{
    return uint8_t(((n + 1) * rate.perFrames + rate.phase) / rate.frames -
                   (n * rate.perFrames + rate.phase) / rate.frames);
}

// Indexed by (CAN FD, data length code, n).
constexpr std::array<uint8_t, 2 * BUS_DLC_CODES* kFramesPerRow> kStuffTable = [] {
    std::array<uint8_t, 2 * BUS_DLC_CODES * kFramesPerRow> table{};
    for (uint32_t dlc = 0; dlc < BUS_DLC_CODES; ++dlc) {
        for (uint32_t n = 0; n < kFramesPerRow; ++n) {
            table[dlc * kFramesPerRow + n] = stuffOf(kClassicRates[std::min(dlc, 8u)], n);
            table[(BUS_DLC_CODES + dlc) * kFramesPerRow + n] = stuffOf(fdRate(kFdLengths[dlc]), n);
        }
    }
    return table;
}();
static_assert(kStuffTable.size() == 1024);

// Payload bytes of a length byte: 0 for a classic remote frame, the CAN FD
// lengths for codes 9-15 of a CAN FD frame, at most 8 for a classic one.
inline uint32_t payloadBytes(uint8_t len)
{
    const uint32_t dlc = len & VYLAN_LEN_DLC_MASK;
    if (isFd(len))
        return kFdLengths[dlc];
    return isClassicRemote(len) ? 0 : std::min(dlc, 8u);
}

// Stuff bits of the n-th frame (n counted modulo 32) with this data length code.
inline uint8_t stuffBits(bool fd, uint32_t dlc, uint32_t n)
{
    return kStuffTable[((fd ? BUS_DLC_CODES : 0) + (dlc & 0xF)) * kFramesPerRow + n % kFramesPerRow];
}

// Bits on the bus of one frame, stuff bits included; n as above.
inline uint32_t frameBits(uint32_t id, uint8_t len, uint32_t n)
{
    const uint32_t bytes = payloadBytes(len);
    const uint32_t extension = isExtended(id) ? 20 : 0;
    if (isFd(len))
        return (bytes <= 16 ? 52 : 56) + 8 * bytes + extension + stuffBits(true, len & VYLAN_LEN_DLC_MASK, n);
    // A remote frame has no data field, whatever its length code says.
    const uint32_t stuffCode = isClassicRemote(len) ? 0 : len & VYLAN_LEN_DLC_MASK;
    return 47 + 8 * bytes + extension + stuffBits(false, stuffCode, n);
}

}  // namespace

void bus_statistics_count(BusStatistics& statistics, const CMSG_X& frame)
{
    CAN_BUS_STATISTIC& counters = statistics.counters;
    const uint32_t id = uint32_t(frame.id);
    const bool extended = isExtended(id);
    const bool remote = isClassicRemote(frame.len);
    if (isFd(frame.len))
        ++counters.tx_fd_frames;
    counters.tx_bytes += payloadBytes(frame.len);
    if (extended)
        ++(remote ? counters.tx_ext_rtr : counters.tx_ext_data);
    else
        ++(remote ? counters.tx_std_rtr : counters.tx_std_data);
    uint32_t& sent = statistics.frameCounters[extended][frame.len & VYLAN_LEN_DLC_MASK];
    counters.bit_count += frameBits(id, frame.len, sent % kFramesPerRow);
    ++sent;
}

BusStatisticsBatch::BusStatisticsBatch(const BusStatistics& net)
{
    std::memcpy(counted_.frameCounters, net.frameCounters, sizeof counted_.frameCounters);
    std::memcpy(startCounters_, net.frameCounters, sizeof startCounters_);
}

void BusStatisticsBatch::addTo(BusStatistics& net) const
{
    const CAN_BUS_STATISTIC& from = counted_.counters;
    CAN_BUS_STATISTIC& to = net.counters;
    to.tx_std_data += from.tx_std_data;
    to.tx_std_rtr += from.tx_std_rtr;
    to.tx_ext_data += from.tx_ext_data;
    to.tx_ext_rtr += from.tx_ext_rtr;
    to.tx_bytes += from.tx_bytes;
    to.tx_fd_frames += from.tx_fd_frames;
    to.bit_count += from.bit_count;
    for (uint32_t kind = 0; kind < 2; ++kind) {
        for (uint32_t dlc = 0; dlc < BUS_DLC_CODES; ++dlc)
            net.frameCounters[kind][dlc] += counted_.frameCounters[kind][dlc] - startCounters_[kind][dlc];
    }
}

}  // namespace phantbus
