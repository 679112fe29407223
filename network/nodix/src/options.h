#pragma once

#include "packet.h"

#include <span>

namespace nodix {

// The reply's option with the 0-based ordinal into out; NODIX_NO_OPTION when
// there is none.
int optionByOrdinal(std::span<const uint8_t> reply, int ordinal, NodixOptDesc& out);

// Copies the value that desc asks for (id, sub-id, value type, room in
// desc.length) from the reply into buffer and sets desc.length to the bytes
// written; returns the library's result code.
int readOptionValue(std::span<const uint8_t> reply, NodixOptDesc& desc, uint8_t* buffer);

}  // namespace nodix
