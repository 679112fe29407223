#pragma once

#include "shared_net.h"

#include "vylan/vylan.h"

#include <vector>

// The error-injection units of a simulated net, shared by every process.
// A handle holds one unit at most. Trigger modes on a bus that carries no
// bit stream:
//   TVX_TRIGGER_TIMESTAMP    fires when the shared clock reaches
//                            timestamp_send (never for all ones); repeated
//                            injections follow every triggerarm_delay bit
//                            times, 1 ms at least
//   TVX_TRIGGER_EXTERNAL_INPUT fires with the units its mask names
//   the pattern, arbitration and field modes arm the unit, which then fires
//                            by TVX_TRIGGER_NOW only
// TVX_TRIGGER_NOW fires an armed unit in any mode. Each injection raises the
// receive error counter by 1 and the transmit error counter by 8 and sends
// event 0x40000002 (status 0x40, the ECC, both counters); a change of bus
// state also sends event 0x40000000. Setting a bit rate resets both.
namespace vylansim::eiu {

struct Owner {
    int32_t pid;
    uint32_t token;
};

// The result of a command; `carriers` holds the frames that tell every
// handle of the net about the injections it caused.
VYLAN_RESULT command(NetState& net, Owner owner, uint32_t code, void* record, std::vector<CMSG>& carriers);

// Fires the unit when it is armed, with every unit that follows it.
void fire(NetState& net, unsigned unit, std::vector<CMSG>& carriers);

// The unit the owner holds, or kNoUnit.
uint8_t unitOf(const NetState& net, Owner owner);
void release(NetState& net, Owner owner);

// The new counters after a bit-rate change.
void resetCounters(NetState& net);

}  // namespace vylansim::eiu
