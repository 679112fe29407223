/*
 * Packs an event number and its seven data bytes into the marked frame that decode() turns back.
 */
#include "carrier.h"

namespace vylansim::carrier {

CMSG encode(uint8_t event, const uint8_t (&data)[7])
{
    CMSG frame{};
    frame.id = kId;
    frame.len = 8;
    frame.reserved[0] = kMark[0];
    frame.reserved[1] = kMark[1];
    frame.data[0] = event;
    for (int i = 0; i < 7; ++i)
        frame.data[i + 1] = data[i];
    return frame;
}

}  // namespace vylansim::carrier
