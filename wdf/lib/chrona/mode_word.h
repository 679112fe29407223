#pragma once

#include <cstdint>
#include <optional>

// The mode word against the receiver's configuration byte, both ways, and
// the year byte of the year form.
namespace chrona {

struct Configuration {
    uint8_t configuration = 0;
    bool yearForm = false;  // the year byte is to be filled from the time
};

// Nothing for a mode that gives neither or both of 0x01 and 0x10.
std::optional<Configuration> configurationOf(uint32_t mode);
uint32_t modeOf(uint8_t configuration);

// Years since 1900 (low 8 bits) of the UTC seconds in the upper 32 bits of
// time; nothing when those seconds are negative.
std::optional<uint8_t> yearByteOf(uint64_t time);

}  // namespace chrona
