#include "curves/dlc_table.h"

#include <array>

namespace {

// Indexed by (len & 0x1F) * 2 + (len >> 7): DLC and remote bit, then the CAN FD bit.
constexpr std::array<std::uint8_t, 64> makeTable()
{
    constexpr std::uint8_t fdLengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    std::array<std::uint8_t, 64> table{};
    for (unsigned low = 0; low < 32; ++low) {
        const unsigned dlc = low & 0x0F;
        const bool remote = (low & 0x10) != 0;
        table[low * 2] = remote ? 0 : std::uint8_t(dlc > 8 ? 8 : dlc);
        table[low * 2 + 1] = fdLengths[dlc];
    }
    return table;
}

constexpr std::array<std::uint8_t, 64> kLengths = makeTable();

}  // namespace

std::uint8_t dlcToDataLength(std::uint8_t len)
{
    return kLengths[(len & 0x1F) * 2 + (len >> 7)];
}
