#pragma once

#include "busload_graph/sample_sink.h"

#include <array>
#include <cstdint>

// The four samples of one poll, in per cent: bus load, all frames,
// transmitted and received frames per second as shares of the highest frame
// rate the bit rates allow.
namespace busload {

enum Curve { kBusLoad = 0, kFps = 1, kFpsTx = 2, kFpsRx = 3 };

// Frames per second that make one per cent: with a data phase one frame
// takes 30 bits at the nominal and 26 at the data rate, without one 47
// bits. 0 when the nominal rate is not known.
double OnePercentFps(double nominalKbit, double dataKbit);
// The options popup's "Max-fps": one per cent times 100, rounded.
std::int32_t MaxFps(double nominalKbit, double dataKbit);
// A value rounded and clamped to 0..100; 0 for a share of an unknown rate.
std::int32_t Percent(double value);
std::array<std::int32_t, 4> Samples(const GraphSampleInput& input);

}  // namespace busload
