#pragma once

#include "shared_net.h"

#include "vylan/vylan.h"

#include <optional>

// The IRIG-B receiver of a simulated net. It talks by event frames that
// never reach the bus: a frame without data asks, and the answer is an event
// of the same identifier carrying the reply; a frame with data is a command.
//   0xA1 time (8 bytes: seconds since 1970 in the upper 32 bits, the lower
//        32 a binary fraction); asked, the receiver's running time
//   0xA8 status (4 bytes): byte 0 is 1 once a time was set, else 0
//   0xA9 configuration byte and year byte
//   0xAB, 0xAC diagnostics: all zero on a simulated receiver
//   0xAD-0xAF identification texts; 0xB0 the running time, 0xB1 the clock
namespace vylansim::irigb {

bool isReceiverFrame(int32_t id);

// The answer to a frame for the receiver, or nothing for a command.
std::optional<CMSG_X> take(IrigBState& state, const CMSG_X& frame, uint64_t now);

}  // namespace vylansim::irigb
