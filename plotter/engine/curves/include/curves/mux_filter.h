#pragma once

#include <QString>

#include <cstdint>

// A multiplexer condition on the first eight data bytes, read as one
// little-endian word: bit 0 is the low bit of byte 0.
struct MuxFilter {
    std::uint32_t minLength = 0;  // bytes the frame must carry
    std::uint64_t value = 0;
    std::uint64_t mask = 0;

    bool passes(std::uint64_t firstWord, unsigned length) const
    {
        return length >= minLength && (firstWord & mask) == value;
    }
};

// The marker "##M<n>:<value>##" (bits 0..n−1) or "##M<first>-<last>:<value>##"
// in a unit text. True when it gives a usable filter.
bool parseMuxMarker(const QString& text, MuxFilter* filter);
