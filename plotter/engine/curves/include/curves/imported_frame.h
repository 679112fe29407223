#pragma once

#include <cstdint>
#include <memory>

// A frame of a log import: up to 8 data bytes inline, longer CAN FD
// payloads in a heap block of their own that goes with the frame (on every
// path, aborts and errors included).
struct ImportedFrame {
    std::uint16_t length = 0;  // data bytes 0..64
    std::uint8_t inlineData[8] = {};
    std::unique_ptr<std::uint8_t[]> heap;
    double time = 0.0;  // seconds after the import's time origin

    ImportedFrame() = default;
    // A length above 64 is stored as 0 with no data.
    ImportedFrame(const std::uint8_t* data, unsigned length, double time);

    bool hasHeapData() const { return heap != nullptr; }
    const std::uint8_t* dataAt(int offset) const { return (heap ? heap.get() : inlineData) + offset; }
    // The first eight data bytes as one little-endian word (missing bytes 0).
    std::uint64_t firstWord() const;
};
