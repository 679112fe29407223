/*
 * Checks the modes, bit rates and identifiers a LIN net is asked for and turns them into plain
 * values, keeping no state.
 */
#include "lin_rules.h"

namespace vylansim::lin {

bool acceptsMode(uint32_t mode)
{
    return mode == VYLAN_MODE_LIN || mode == VYLAN_MODE_LIN_TX || mode == VYLAN_MODE_LIN_RX;
}

// The receive handle queues what it receives despite its object bit.
uint32_t carrierMode(uint32_t mode)
{
    return mode & VYLAN_MODE_MARK_INTERACTION;
}

std::optional<uint32_t> rateOf(uint32_t baud)
{
    // Must come before the numeric test: all ones also contains the numeric flag.
    if (baud == kDefaultBaud)
        return kDefaultRate;
    const uint32_t rate = baud & ~VYLAN_BAUD_NUMERIC;
    if ((baud & VYLAN_BAUD_NUMERIC) && rate >= 1000 && rate <= 20000)
        return rate;
    return std::nullopt;
}

std::optional<IdRun> idsOfRange(int32_t first, int32_t last)
{
    // The flag is taken off a region of one only: 0x30005 to 0x30005 gives identifier 5, while
    // 0x30040 leaves 64 and is refused.
    const int32_t flag = int32_t(kRegionIdFlag);
    if (first == last && (first & flag) == flag)
        first = last = first - flag;
    if (first >= 0 && first <= last && last <= kLastId)
        return IdRun{first, last};
    return std::nullopt;
}

}  // namespace vylansim::lin
