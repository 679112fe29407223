#pragma once

#include <cstdint>
#include <vector>

#include "curves/value_decoder.h"

// A fixed ring of raw samples; the newest replaces the oldest once full.
// Reading does not drain it: every take yields the current window, oldest
// first, and each sample is decoded once.
class SampleRing {
public:
    explicit SampleRing(int capacity = 0);

    void setDecoder(const ValueDecoder* decoder) { decoder_ = decoder; }
    int capacity() const { return capacity_; }
    int count() const { return count_; }

    // The decoder's width of bytes with their timestamp; nothing without a decoder.
    void push(const std::uint8_t* bytes, std::uint64_t ticks);
    // Copies up to n samples, oldest first, decoding those not yet decoded;
    // returns the number copied.
    int takeSamples(CurveSample* destination, int n, std::uint64_t startTicks, std::int64_t frequency);

private:
    std::vector<CurveSample> entries_;
    const ValueDecoder* decoder_ = nullptr;
    int capacity_ = 0;
    int count_ = 0;
    int oldest_ = 0;
    int newest_ = -1;
};
