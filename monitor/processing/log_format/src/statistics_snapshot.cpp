#include "processing/statistics_snapshot.h"

#include <algorithm>

#include "processing/little_endian.h"

namespace processing {

namespace {

// The twelve counters from offset 8 to 68, in record order.
constexpr std::uint32_t StatisticsSnapshot::*kCounters[] = {
    &StatisticsSnapshot::rxStdData,    &StatisticsSnapshot::rxStdRtr,      &StatisticsSnapshot::rxExtData,
    &StatisticsSnapshot::rxExtRtr,     &StatisticsSnapshot::txStdData,     &StatisticsSnapshot::txStdRtr,
    &StatisticsSnapshot::txExtData,    &StatisticsSnapshot::txExtRtr,      &StatisticsSnapshot::controllerOverruns,
    &StatisticsSnapshot::fifoOverruns, &StatisticsSnapshot::errorFrames,   &StatisticsSnapshot::rxDataBytes,
    &StatisticsSnapshot::txDataBytes,  &StatisticsSnapshot::abortedFrames, &StatisticsSnapshot::rxFdFrames,
    &StatisticsSnapshot::txFdFrames,
};
static_assert(std::size(kCounters) == 16);

constexpr double StatisticsSnapshot::*kRates[] = {
    &StatisticsSnapshot::bitsPerSecond,        &StatisticsSnapshot::busLoad,
    &StatisticsSnapshot::peakBusLoad,          &StatisticsSnapshot::framesPerSecond,
    &StatisticsSnapshot::errorFramesPerSecond,
};

}  // namespace

void encodeStatisticsSnapshot(const StatisticsSnapshot& s, std::uint8_t* out)
{
    le::putU64(out + 0, s.timestamp);
    for (std::size_t i = 0; i < std::size(kCounters); ++i)
        le::putU32(out + 8 + 4 * i, s.*kCounters[i]);
    le::putU64(out + 72, s.bitCount);
    out[80] = s.rxErrorCounter;
    out[81] = s.txErrorCounter;
    out[82] = s.controllerStatus;
    out[83] = s.controllerType;
    le::putU32(out + 84, s.reserved84);
    le::putU64(out + 88, s.totalFrames);
    for (std::size_t i = 0; i < std::size(kRates); ++i)
        le::putF64(out + 96 + 8 * i, s.*kRates[i]);
    for (std::size_t i = 0; i < 8; ++i)
        le::putF64(out + 136 + 8 * i, s.framesPerSecondByKind[i]);
    for (std::size_t i = 0; i < 2; ++i) {
        le::putF64(out + 200 + 8 * i, s.fdFramesPerSecond[i]);
        le::putF64(out + 216 + 8 * i, s.dataBytesPerSecond[i]);
    }
    std::copy(s.reserved232.begin(), s.reserved232.end(), out + 232);
    le::putU32(out + 360, s.transceiverDelayCompensation);
    std::copy(s.reserved364.begin(), s.reserved364.end(), out + 364);
    le::putU32(out + 400, s.beginTime);
    le::putU32(out + 404, s.lastPollTime);
}

StatisticsSnapshot decodeStatisticsSnapshot(const std::uint8_t* in)
{
    StatisticsSnapshot s;
    s.timestamp = le::getU64(in + 0);
    for (std::size_t i = 0; i < std::size(kCounters); ++i)
        s.*kCounters[i] = le::getU32(in + 8 + 4 * i);
    s.bitCount = le::getU64(in + 72);
    s.rxErrorCounter = in[80];
    s.txErrorCounter = in[81];
    s.controllerStatus = in[82];
    s.controllerType = in[83];
    s.reserved84 = le::getU32(in + 84);
    s.totalFrames = le::getU64(in + 88);
    for (std::size_t i = 0; i < std::size(kRates); ++i)
        s.*kRates[i] = le::getF64(in + 96 + 8 * i);
    for (std::size_t i = 0; i < 8; ++i)
        s.framesPerSecondByKind[i] = le::getF64(in + 136 + 8 * i);
    for (std::size_t i = 0; i < 2; ++i) {
        s.fdFramesPerSecond[i] = le::getF64(in + 200 + 8 * i);
        s.dataBytesPerSecond[i] = le::getF64(in + 216 + 8 * i);
    }
    std::copy_n(in + 232, s.reserved232.size(), s.reserved232.begin());
    s.transceiverDelayCompensation = le::getU32(in + 360);
    std::copy_n(in + 364, s.reserved364.size(), s.reserved364.begin());
    s.beginTime = le::getU32(in + 400);
    s.lastPollTime = le::getU32(in + 404);
    return s;
}

}  // namespace processing
