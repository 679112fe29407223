#pragma once

// What the core's source files share among themselves.

#include "phantbus/nucleus.h"

namespace phantbus {

inline FilterKey handleKey(const ocb& handle) { return reinterpret_cast<FilterKey>(&handle); }
// Receive objects are keyed by the net, marked with bit 0.
inline FilterKey rxObjectKey(const CAN_NODE& node) { return reinterpret_cast<FilterKey>(&node) | 1; }
inline bool isRxObjectKey(FilterKey key) { return key & 1; }
inline ocb& handleOfKey(FilterKey key) { return *reinterpret_cast<ocb*>(key); }

// Milliseconds as performance-counter ticks.
int64_t nuc_ticks(const CAN_NODE& node, uint32_t milliseconds);

// Body of the net's backend thread, run per wake-up; takes the mutex itself.
void nuc_backend_thread(CAN_NODE& node);
// Completion of one frame that the board has sent.
void nuc_tx_done(CAN_NODE& node, FrameRecord& record);
// Ends the handle's transmit batch with status when nothing of it is left
// on its way; returns whether it did.
bool nuc_tx_abort_handle(ocb& handle, NTSTATUS status);
// Delivery of one frame to every handle whose filter wants it; sender is
// null for a generated event.
void nuc_rx_dispatch(CAN_NODE& node, const FrameRecord& frame, const ocb* sender);
// Stores one frame for one handle, with the given length byte.
void nuc_rx_put(ocb& handle, const FrameRecord& frame, uint8_t len);
// Unlinks and frees a handle that has nothing left to do. Releases the
// net's mutex while it waits for the handle's timers.
void nuc_ocb_detach(ocb& handle);
// Removes every receive object of the net and frees their pool.
void nuc_rx_objects_clear(CAN_NODE& node);

void nuc_tx_timer(void* handle);
void nuc_rx_timer(void* handle);

// Timed transmission: insert a frame in due order (true when it became the
// head), start the net timer for the head, and move due frames on.
bool nuc_timed_insert(CAN_NODE& node, FrameRecord& record);
void nuc_timed_rearm(CAN_NODE& node);
void nuc_timed_process(CAN_NODE& node);
void nuc_node_timer(void* node);

}  // namespace phantbus
