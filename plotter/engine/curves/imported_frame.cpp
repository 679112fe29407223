/*
 * Stores an imported frame's bytes inline or on the heap by length, and reads its start as a
 * zero-padded word.
 */
#include "curves/imported_frame.h"

#include <algorithm>
#include <cstring>

ImportedFrame::ImportedFrame(const std::uint8_t* data, unsigned length, double time) : time(time)
{
    if (length > 64)
        return;
    // The parameter hides the member of the same name, so this-> is needed here.
    this->length = std::uint16_t(length);
    if (length > sizeof inlineData) {
        heap = std::make_unique<std::uint8_t[]>(length);
        std::memcpy(heap.get(), data, length);
    } else {
        std::memcpy(inlineData, data, length);
    }
}

std::uint64_t ImportedFrame::firstWord() const
{
    std::uint8_t bytes[8] = {};
    std::memcpy(bytes, dataAt(0), std::min<std::size_t>(length, sizeof bytes));
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}
