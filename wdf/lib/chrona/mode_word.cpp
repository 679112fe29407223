/*
 * Both directions treat bits 0-1 and bits 2-3 of the configuration byte as two separate choices
 * and merge the results. The two mappings are not exact inverses: modeOf can report
 * CHRONA_MODE_BITS1_0_SET, which configurationOf ignores. The year byte is worked out apart from
 * the mode, from the caller's time.
 */
#include "mode_word.h"

#include "chrona/chrona.h"

#include <ctime>
#include <mutex>

namespace chrona {
namespace {

// The year conversion is done under one process-wide lock.
std::tm gmtimeLocked(std::time_t seconds)
{
    static std::mutex lock;
    const std::lock_guard guard(lock);
    std::tm broken{};
    gmtime_r(&seconds, &broken);
    return broken;
}

}  // namespace

std::optional<Configuration> configurationOf(uint32_t mode)
{
    const uint32_t bit1 = mode & (CHRONA_MODE_BIT1_CLEAR | CHRONA_MODE_BIT1_SET);
    if (bit1 != CHRONA_MODE_BIT1_CLEAR && bit1 != CHRONA_MODE_BIT1_SET)
        return std::nullopt;
    Configuration result;
    result.configuration = bit1 == CHRONA_MODE_BIT1_SET ? 0x02 : 0x00;
    // CHRONA_MODE_BIT3_SET wins over CHRONA_MODE_YEAR, so the year form needs the year flag on its
    // own.
    if ((mode & (CHRONA_MODE_BIT3_SET | CHRONA_MODE_YEAR)) == CHRONA_MODE_YEAR) {
        result.configuration |= 0x0C;
        result.yearForm = true;
    } else if (mode & CHRONA_MODE_BIT3_SET) {
        result.configuration |= 0x08;
    }
    return result;
}

uint32_t modeOf(uint8_t configuration)
{
    uint32_t mode = 0;
    switch (configuration & 0x03) {
    case 0x02:
        mode |= CHRONA_MODE_BIT1_SET;
        break;
    case 0x03:
        mode |= CHRONA_MODE_BITS1_0_SET;
        break;
    default:
        mode |= CHRONA_MODE_BIT1_CLEAR;
        break;
    }
    switch (configuration & 0x0C) {
    case 0x08:
        mode |= CHRONA_MODE_BIT3_SET;
        break;
    case 0x0C:
        mode |= CHRONA_MODE_YEAR;
        break;
    // Bit 2 alone has no mode flag, so 0x04 reads back just like 0x00.
    default:
        break;
    }
    return mode;
}

std::optional<uint8_t> yearByteOf(uint64_t time)
{
    const auto seconds = int32_t(uint32_t(time >> 32));
    if (seconds < 0)
        return std::nullopt;
    // Non-negative 32-bit seconds end in 2038, so the result lies between 70 and 138 and fits the
    // byte.
    return uint8_t(gmtimeLocked(std::time_t(seconds)).tm_year);
}

}  // namespace chrona
