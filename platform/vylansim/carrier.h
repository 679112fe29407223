#pragma once

#include "vylan/vylan.h"

#include <cstdint>

// Events that the simulated controller raises on one net (its error-
// injection units and bus state) reach the handles of every process as
// frames of one reserved 29-bit identifier on the driver-host net, marked
// in their reserved bytes; each handle's library turns them back into
// events, so no caller ever sees them as frames.
namespace vylansim::carrier {

constexpr int32_t kId = VYLAN_IDFLAG_29BIT | 0x1FFFFFFF;
constexpr uint8_t kMark[2] = {'E', 'V'};

// Data: the event number, then the event's first seven data bytes.
CMSG encode(uint8_t event, const uint8_t (&data)[7]);

// The event a received record stands for, written over it; false when the
// record is no carrier.
template <typename Record>
bool decode(Record& record, uint8_t& event)
{
    if (record.id != kId || record.reserved[0] != kMark[0] || record.reserved[1] != kMark[1])
        return false;
    event = record.data[0];
    record.id = VYLAN_EV_BASE + event;
    record.len = 8;
    record.reserved[0] = record.reserved[1] = 0;
    for (int i = 0; i < 7; ++i)
        record.data[i] = record.data[i + 1];
    record.data[7] = 0;
    return true;
}

}  // namespace vylansim::carrier
