#pragma once

#include "phantbus/nucleus.h"

namespace phantbus {

// The virtual transmission: sends every frame of the net's pending transmit
// list at once and hands it to the backend thread. Entered with the net's
// spin lock held; releases it.
void board_tx_done(CAN_NODE& node);

}  // namespace phantbus
