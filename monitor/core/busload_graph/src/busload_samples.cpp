/*
 * Turns one poll's rates into four whole percentages. Samples adds up the kinds of frames and
 * divides by OnePercentFps, and Percent rounds and clamps the result; MaxFps scales the same
 * figure for display, so popup and curves agree.
 */
#include "busload_graph/busload_samples.h"

#include <algorithm>
#include <cmath>

namespace busload {

namespace {

constexpr double kNominalBitsWithData = 30;
constexpr double kDataBits = 26;
constexpr double kClassicPercentPerKbit = 0.2127659574468085;  // 1000 / 47 / 100

}  // namespace

double OnePercentFps(double nominalKbit, double dataKbit)
{
    if (nominalKbit <= 0)
        return 0;
    if (dataKbit <= 0)
        return nominalKbit * kClassicPercentPerKbit;
    // Seconds per frame, inverted: at 500 and 2000 kbit/s 60 + 13 = 73 µs, so one per cent is
    // about 137 frames per second.
    return 0.01 / (kNominalBitsWithData / (nominalKbit * 1000) + kDataBits / (dataKbit * 1000));
}

std::int32_t MaxFps(double nominalKbit, double dataKbit)
{
    return std::int32_t(std::lround(OnePercentFps(nominalKbit, dataKbit) * 100));
}

std::int32_t Percent(double value)
{
    // Written as a negation so that NaN also gives 0.
    if (!(value > 0))
        return 0;
    // Clamping comes before the cast, so a huge value cannot overflow the integer.
    return std::int32_t(std::min(value + 0.5, 100.0));
}

std::array<std::int32_t, 4> Samples(const GraphSampleInput& input)
{
    double received = 0;
    double transmitted = 0;
    for (int kind = 0; kind < 4; ++kind) {
        received += input.receivedRates[kind];
        transmitted += input.transmittedRates[kind];
    }
    const double onePercent = OnePercentFps(input.nominalKbit, input.dataKbit);
    const auto share = [onePercent](double rate) { return onePercent > 0 ? Percent(rate / onePercent) : 0; };
    std::array<std::int32_t, 4> samples{};
    samples[kBusLoad] = Percent(input.busLoad);
    samples[kFps] = share(received + transmitted);
    samples[kFpsTx] = share(transmitted);
    samples[kFpsRx] = share(received);
    return samples;
}

}  // namespace busload
