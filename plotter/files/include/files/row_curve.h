#pragma once

#include <memory>

class CurveChannel;
class CurveConfig;

// A curve channel made from a configuration row: its net, bit rate,
// identifier (with the 29-bit flag), Pos, data type, mask, byte order, scale
// and offset; size samples; live channels get a ring.
std::shared_ptr<CurveChannel> createRowCurve(const CurveConfig& config, int row, int size, bool live);
