#include "phantbus/bus_statistics.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace phantbus {
namespace {

constexpr uint32_t kFramesPerRow = 32;
constexpr uint8_t kFdLengths[BUS_DLC_CODES] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};

constexpr bool isFd(uint8_t len)
{
    return len & VYLAN_LEN_FD;
}
constexpr bool isClassicRemote(uint8_t len)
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

// What the bus carries of a frame, by its length byte.
struct LengthInfo {
    uint8_t bytes;  // payload: 0 for a classic remote frame, at most 8 for a classic one
    uint8_t fd;
    uint8_t remote;  // a classic remote frame
    uint8_t dlc;
    uint16_t bits;  // without stuff bits and the 29-bit identifier's extension
    uint16_t stuffRow;  // of kStuffTable
};

constexpr std::array<LengthInfo, 256> kLengthInfo = [] {
    std::array<LengthInfo, 256> table{};
    for (uint32_t len = 0; len < table.size(); ++len) {
        LengthInfo& info = table[len];
        info.dlc = uint8_t(len & VYLAN_LEN_DLC_MASK);
        info.fd = isFd(uint8_t(len));
        info.remote = isClassicRemote(uint8_t(len));
        if (info.fd) {
            info.bytes = kFdLengths[info.dlc];
            info.bits = uint16_t((info.bytes <= 16 ? 52 : 56) + 8 * info.bytes);
            info.stuffRow = uint16_t(BUS_DLC_CODES + info.dlc);
        } else {
            // A remote frame has no data field, whatever its length code says.
            info.bytes = info.remote ? 0 : std::min<uint8_t>(info.dlc, 8);
            info.bits = uint16_t(47 + 8 * info.bytes);
            info.stuffRow = info.remote ? 0 : info.dlc;
        }
    }
    return table;
}();

// The counter of each kind of frame, by 29-bit identifier and remote frame.
constexpr uint32_t CAN_BUS_STATISTIC::*kKindCounters[2][2] = {
    {&CAN_BUS_STATISTIC::tx_std_data, &CAN_BUS_STATISTIC::tx_std_rtr},
    {&CAN_BUS_STATISTIC::tx_ext_data, &CAN_BUS_STATISTIC::tx_ext_rtr},
};

}  // namespace

void bus_statistics_count(BusStatistics& statistics, const CMSG_X& frame)
{
    const LengthInfo& info = kLengthInfo[frame.len];
    const uint32_t extended = isExtended(uint32_t(frame.id)) ? 1 : 0;
    CAN_BUS_STATISTIC& counters = statistics.counters;
    counters.tx_fd_frames += info.fd;
    counters.tx_bytes += info.bytes;
    ++(counters.*kKindCounters[extended][info.remote]);
    uint32_t& sent = statistics.frameCounters[extended][info.dlc];
    counters.bit_count += info.bits + 20 * extended + kStuffTable[info.stuffRow * kFramesPerRow + sent % kFramesPerRow];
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
