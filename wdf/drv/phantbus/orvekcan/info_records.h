#pragma once

// The board's part of the status and information records.

#include "phantbus/nucleus.h"
#include "vylan/orvekcan_ioctl.h"
#include "vylan/vylan.h"

namespace orvekcan {

struct CAN_CARD;

// Selector 4 of the status request: the versions, the board and its net.
// The caller's bytes at 0-3 and 38-39 stay as they are.
void fillStatusRecord(StatusRecord& record, const phantbus::NetDescriptor& net);

// What the dispatch adds to the core's information record: versions, board
// word, net number and nets started, board status, board name and the
// time-stamp frequency now.
void fillInformationRecord(CAN_IF_INFO& info, const CAN_CARD& card);

}  // namespace orvekcan
