#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace processing {

// The statistics engine's record of bus statistics, controller state and
// derived rates. The log writer stores it unchanged as the payload of
// statistics records, so its 408-byte encoding is a file format. The
// in-memory layout mirrors the file layout (bytes 0..79 are the driver's
// bus-statistics record, 80..83 its controller-state record), but only
// encodeStatisticsSnapshot/decodeStatisticsSnapshot cross the file boundary.
struct StatisticsSnapshot {
    std::uint64_t timestamp = 0;  // driver time stamp of the bus statistics
    std::uint32_t rxStdData = 0;
    std::uint32_t rxStdRtr = 0;
    std::uint32_t rxExtData = 0;
    std::uint32_t rxExtRtr = 0;
    std::uint32_t txStdData = 0;
    std::uint32_t txStdRtr = 0;
    std::uint32_t txExtData = 0;
    std::uint32_t txExtRtr = 0;
    std::uint32_t controllerOverruns = 0;
    std::uint32_t fifoOverruns = 0;
    std::uint32_t errorFrames = 0;
    std::uint32_t rxDataBytes = 0;
    std::uint32_t txDataBytes = 0;
    std::uint32_t abortedFrames = 0;
    std::uint32_t rxFdFrames = 0;
    std::uint32_t txFdFrames = 0;
    std::uint64_t bitCount = 0;
    std::uint8_t rxErrorCounter = 0;
    std::uint8_t txErrorCounter = 0;
    std::uint8_t controllerStatus = 0;  // 0 Ok, 64 Warn, 128 Error Passive, 192 Bus Off
    std::uint8_t controllerType = 0;
    std::uint32_t reserved84 = 0;
    std::uint64_t totalFrames = 0;
    double bitsPerSecond = 0;
    double busLoad = 0;  // per cent, -1 when the nominal rate is unknown
    double peakBusLoad = 0;
    double framesPerSecond = 0;
    double errorFramesPerSecond = 0;
    // rx std, tx std, rx std RTR, tx std RTR, rx ext, tx ext, rx ext RTR, tx ext RTR
    std::array<double, 8> framesPerSecondByKind{};
    std::array<double, 2> fdFramesPerSecond{};  // rx, tx
    std::array<double, 2> dataBytesPerSecond{};  // rx, tx
    std::array<std::uint8_t, 128> reserved232{};
    std::uint32_t transceiverDelayCompensation = 0;
    std::array<std::uint8_t, 36> reserved364{};
    std::uint32_t beginTime = 0;  // seconds since 1970, 0 until the first reset
    std::uint32_t lastPollTime = 0;  // seconds since 1970, 0 until the first poll

    bool operator==(const StatisticsSnapshot&) const = default;
};
static_assert(sizeof(StatisticsSnapshot) == 408);
static_assert(offsetof(StatisticsSnapshot, bitCount) == 72 && offsetof(StatisticsSnapshot, rxErrorCounter) == 80 &&
              offsetof(StatisticsSnapshot, totalFrames) == 88 && offsetof(StatisticsSnapshot, bitsPerSecond) == 96 &&
              offsetof(StatisticsSnapshot, framesPerSecondByKind) == 136 &&
              offsetof(StatisticsSnapshot, fdFramesPerSecond) == 200 &&
              offsetof(StatisticsSnapshot, dataBytesPerSecond) == 216 &&
              offsetof(StatisticsSnapshot, reserved232) == 232 &&
              offsetof(StatisticsSnapshot, transceiverDelayCompensation) == 360 &&
              offsetof(StatisticsSnapshot, beginTime) == 400 && offsetof(StatisticsSnapshot, lastPollTime) == 404);

inline constexpr std::size_t kStatisticsSnapshotSize = 408;

// Offsets of the fields in the stored 408 bytes: sixteen 32-bit counters
// from kCounters, five rates from kRates, eight from kFramesPerSecondByKind.
namespace statistics_layout {
inline constexpr std::size_t kTimestamp = 0, kCounters = 8, kBitCount = 72, kRxErrorCounter = 80, kTxErrorCounter = 81,
                             kControllerStatus = 82, kControllerType = 83, kReserved84 = 84, kTotalFrames = 88,
                             kRates = 96, kFramesPerSecondByKind = 136, kFdFramesPerSecond = 200,
                             kDataBytesPerSecond = 216, kReserved232 = 232, kTransceiverDelayCompensation = 360,
                             kReserved364 = 364, kBeginTime = 400, kLastPollTime = 404;
static_assert(kCounters + 16 * 4 == kBitCount && kRates + 5 * 8 == kFramesPerSecondByKind);
static_assert(kFramesPerSecondByKind + 8 * 8 == kFdFramesPerSecond &&
              kFdFramesPerSecond + 2 * 8 == kDataBytesPerSecond);
static_assert(kDataBytesPerSecond + 2 * 8 == kReserved232 && kReserved232 + 128 == kTransceiverDelayCompensation);
static_assert(kReserved364 + 36 == kBeginTime && kLastPollTime + 4 == kStatisticsSnapshotSize);
}  // namespace statistics_layout

void encodeStatisticsSnapshot(const StatisticsSnapshot& snapshot, std::span<std::uint8_t, kStatisticsSnapshotSize> out);
StatisticsSnapshot decodeStatisticsSnapshot(std::span<const std::uint8_t, kStatisticsSnapshotSize> in);

}  // namespace processing
