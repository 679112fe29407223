/*
 * Computes a CRC one byte at a time from a table built at compile time, and exports it through the
 * C interface.
 */
#include "sdo_crc.h"

#include "obexa/obexa.h"

#include <array>

namespace obexa::sdo {
namespace {

constexpr uint16_t kPolynomial = 0x1021;

// Entry i is the CRC of the one byte i.
constexpr std::array<uint16_t, 256> makeTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        // The byte starts in the top half so that its highest bit is tested first. Byte 1 reaches
        // 0x8000 after seven shifts, and the eighth leaves 0x1021 once the cast drops the carry.
        unsigned crc = byte << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? (crc << 1) ^ kPolynomial : crc << 1;
        }
        table[byte] = static_cast<uint16_t>(crc);
    }
    return table;
}

constexpr std::array<uint16_t, 256> kTable = makeTable();

}  // namespace

uint16_t crc16(const uint8_t* data, int32_t len, uint16_t seed)
{
    uint16_t crc = seed;
    for (int32_t i = 0; i < len; ++i) {
        crc = static_cast<uint16_t>(kTable[(crc >> 8) ^ data[i]] ^ (crc << 8));
    }
    return crc;
}

}  // namespace obexa::sdo

extern "C" OBEXA_API uint16_t canCalCalcCRC(const uint8_t* data, int32_t len, uint16_t seed)
{
    // Null counts as no data, whatever len says.
    if (data == nullptr) {
        return seed;
    }
    return obexa::sdo::crc16(data, len, seed);
}
