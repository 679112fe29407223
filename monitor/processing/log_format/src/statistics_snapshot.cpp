/*
 * Converts a bus statistics snapshot to and from its fixed little-endian layout. Two tables of
 * member pointers give the order of the counters and of the main rates, and the encoder and
 * decoder both loop over them, so the two directions cannot disagree on that order. The other
 * fields are written out by hand in both functions and must be changed in pairs.
 */
#include "processing/statistics_snapshot.h"

#include <algorithm>

#include "processing/little_endian.h"

namespace processing {

namespace {

// The sixteen counters from offset 8, in record order.
constexpr std::uint32_t StatisticsSnapshot::*kCounterFields[] = {
    &StatisticsSnapshot::rxStdData,    &StatisticsSnapshot::rxStdRtr,      &StatisticsSnapshot::rxExtData,
    &StatisticsSnapshot::rxExtRtr,     &StatisticsSnapshot::txStdData,     &StatisticsSnapshot::txStdRtr,
    &StatisticsSnapshot::txExtData,    &StatisticsSnapshot::txExtRtr,      &StatisticsSnapshot::controllerOverruns,
    &StatisticsSnapshot::fifoOverruns, &StatisticsSnapshot::errorFrames,   &StatisticsSnapshot::rxDataBytes,
    &StatisticsSnapshot::txDataBytes,  &StatisticsSnapshot::abortedFrames, &StatisticsSnapshot::rxFdFrames,
    &StatisticsSnapshot::txFdFrames,
};
// The entry's index sets its place in the record. With counters from offset 8, errorFrames at
// index 10 lies at 8 + 4 * 10 = 48, and sixteen of them end at 72. A further entry would run into
// what follows, so the count is fixed here.
static_assert(std::size(kCounterFields) == 16);

// Stored as doubles eight bytes apart, so busLoad at index 1 lies at kRates + 8. Reordering the
// entries would still compile but would swap values in existing logs.
constexpr double StatisticsSnapshot::*kRateFields[] = {
    &StatisticsSnapshot::bitsPerSecond,        &StatisticsSnapshot::busLoad,
    &StatisticsSnapshot::peakBusLoad,          &StatisticsSnapshot::framesPerSecond,
    &StatisticsSnapshot::errorFramesPerSecond,
};

}  // namespace

using namespace statistics_layout;

// Does not clear the buffer first, so a byte that no field covers keeps what the caller had there.
// encodeLogStatisticsRecord passes an area that is already zero.
void encodeStatisticsSnapshot(const StatisticsSnapshot& s, std::span<std::uint8_t, kStatisticsSnapshotSize> bytes)
{
    std::uint8_t* out = bytes.data();
    le::putU64(out + kTimestamp, s.timestamp);
    // The member pointer picks the field of this snapshot, which lets one loop replace sixteen
    // lines that would have to match those of the decoder.
    for (std::size_t i = 0; i < std::size(kCounterFields); ++i)
        le::putU32(out + kCounters + 4 * i, s.*kCounterFields[i]);
    le::putU64(out + kBitCount, s.bitCount);
    out[kRxErrorCounter] = s.rxErrorCounter;
    out[kTxErrorCounter] = s.txErrorCounter;
    out[kControllerStatus] = s.controllerStatus;
    out[kControllerType] = s.controllerType;
    // The reserved values are carried along unchanged, so decoding a snapshot and encoding it
    // again does not lose what a log held there.
    le::putU32(out + kReserved84, s.reserved84);
    le::putU64(out + kTotalFrames, s.totalFrames);
    for (std::size_t i = 0; i < std::size(kRateFields); ++i)
        le::putF64(out + kRates + 8 * i, s.*kRateFields[i]);
    for (std::size_t i = 0; i < s.framesPerSecondByKind.size(); ++i)
        le::putF64(out + kFramesPerSecondByKind + 8 * i, s.framesPerSecondByKind[i]);
    // One loop serves two separate arrays of two doubles. Each has its own base offset, so their
    // values are not interleaved in the record.
    for (std::size_t i = 0; i < 2; ++i) {
        le::putF64(out + kFdFramesPerSecond + 8 * i, s.fdFramesPerSecond[i]);
        le::putF64(out + kDataBytesPerSecond + 8 * i, s.dataBytesPerSecond[i]);
    }
    std::copy(s.reserved232.begin(), s.reserved232.end(), out + kReserved232);
    le::putU32(out + kTransceiverDelayCompensation, s.transceiverDelayCompensation);
    std::copy(s.reserved364.begin(), s.reserved364.end(), out + kReserved364);
    le::putU32(out + kBeginTime, s.beginTime);
    le::putU32(out + kLastPollTime, s.lastPollTime);
}

// The fixed extent of the span guarantees the length, so no read needs a bounds test. Values are
// taken as stored, with no range check on counters or rates.
StatisticsSnapshot decodeStatisticsSnapshot(std::span<const std::uint8_t, kStatisticsSnapshotSize> bytes)
{
    const std::uint8_t* in = bytes.data();
    StatisticsSnapshot s;
    s.timestamp = le::getU64(in + kTimestamp);
    // Must use the same base and step as the encoder; the table supplies the order for both.
    for (std::size_t i = 0; i < std::size(kCounterFields); ++i)
        s.*kCounterFields[i] = le::getU32(in + kCounters + 4 * i);
    s.bitCount = le::getU64(in + kBitCount);
    s.rxErrorCounter = in[kRxErrorCounter];
    s.txErrorCounter = in[kTxErrorCounter];
    s.controllerStatus = in[kControllerStatus];
    s.controllerType = in[kControllerType];
    s.reserved84 = le::getU32(in + kReserved84);
    s.totalFrames = le::getU64(in + kTotalFrames);
    for (std::size_t i = 0; i < std::size(kRateFields); ++i)
        s.*kRateFields[i] = le::getF64(in + kRates + 8 * i);
    // The loop length comes from the array in the struct, so changing that array changes how many
    // doubles are read and written.
    for (std::size_t i = 0; i < s.framesPerSecondByKind.size(); ++i)
        s.framesPerSecondByKind[i] = le::getF64(in + kFramesPerSecondByKind + 8 * i);
    for (std::size_t i = 0; i < 2; ++i) {
        s.fdFramesPerSecond[i] = le::getF64(in + kFdFramesPerSecond + 8 * i);
        s.dataBytesPerSecond[i] = le::getF64(in + kDataBytesPerSecond + 8 * i);
    }
    // The reserved areas are copied by the size of their arrays, which must match the gaps they
    // fill in the layout.
    std::copy_n(in + kReserved232, s.reserved232.size(), s.reserved232.begin());
    s.transceiverDelayCompensation = le::getU32(in + kTransceiverDelayCompensation);
    std::copy_n(in + kReserved364, s.reserved364.size(), s.reserved364.begin());
    s.beginTime = le::getU32(in + kBeginTime);
    s.lastPollTime = le::getU32(in + kLastPollTime);
    return s;
}

}  // namespace processing
