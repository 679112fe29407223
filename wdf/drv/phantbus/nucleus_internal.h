#pragma once

// What the core's source files share among themselves.

#include "phantbus/nucleus_state.h"

namespace phantbus {

inline FilterKey handleKey(const ocb& handle)
{
    return reinterpret_cast<FilterKey>(&handle);
}
// Receive objects are keyed by the net, marked with bit 0.
inline FilterKey rxObjectKey(const CAN_NODE& node)
{
    return reinterpret_cast<FilterKey>(&node) | 1;
}
inline bool isRxObjectKey(FilterKey key)
{
    return key & 1;
}
inline ocb& handleOfKey(FilterKey key)
{
    return *reinterpret_cast<ocb*>(key);
}

// A transmit object, or a frame made from one.
inline bool isObjectFrame(const FrameRecord& record)
{
    return record.objectFlags & OBJ_FLAG_OBJECT;
}

// Milliseconds as performance-counter ticks.
int64_t nuc_ticks(const CAN_NODE& node, uint32_t milliseconds);

// Body of the net's backend thread, run per wake-up; takes the mutex itself.
void nuc_backend_thread(CAN_NODE& node);
// Completes the frames and events on the net's completed list, in order;
// the net's mutex held.
void nuc_deliver_completed(CAN_NODE& node);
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
// Detaches a closing handle once nothing of it is on its way any more.
void nuc_ocb_detach_when_idle(ocb& handle);
// Removes every receive object of the net and frees their pool.
void nuc_rx_objects_clear(CAN_NODE& node);

void nuc_tx_timer(void* handle);
void nuc_rx_timer(void* handle);

// The bus-load event: switched by the filter of identifier 0x40000003.
void nuc_busload_switch(CAN_NODE& node, bool on);
void nuc_busload_set_interval(CAN_NODE& node, uint32_t milliseconds);
void nuc_busload_timer(void* node);

// Transmit objects.
// A frame that a handle sends updates the handle's object of its identifier.
void nuc_tx_obj_update_from(ocb& handle, const FrameRecord& frame);
// A frame for the object to send, from its owner's object records; null
// when no memory is left.
FrameRecord* nuc_tx_obj_frame(FrameRecord& object, bool scheduled);
// The object answers a remote frame of its identifier.
void nuc_tx_obj_answer(CAN_NODE& node, FrameRecord& object);
// A frame made from an object completed (or was taken back) and returns to the owner.
void nuc_tx_obj_frame_release(ocb& handle, FrameRecord& frame);
// Sets or changes the schedule of the net's object of the record's identifier.
NTSTATUS nuc_tx_obj_schedule(ocb& handle, const TxScheduleRecord& record);
// The handle's scheduled objects become due, from now or at their time stamps.
NTSTATUS nuc_scheduler_start(ocb& handle);
// The object's due time came: its frame goes out, its schedule steps on.
void nuc_tx_obj_due(CAN_NODE& node, FrameRecord& object, uint64_t now);
// A closing handle gives up the scheduler and its objects (its filter
// entries are already gone).
void nuc_tx_obj_close(ocb& handle);

// Timed transmission: insert a frame in due order (true when it became the
// head), start the net timer for the head, and move on what is due at now.
bool nuc_timed_insert(CAN_NODE& node, FrameRecord& record);
void nuc_timed_rearm(CAN_NODE& node);
void nuc_timed_process(CAN_NODE& node, uint64_t now);
void nuc_node_timer(void* node);

// Takes every record out of the timed list that match says so of.
template <typename Match>
void nuc_timed_remove_if(CAN_NODE& node, Match match)
{
    std::lock_guard spin(node.net->spinLock);
    for (FrameRecord* record = node.timed.front(); record;) {
        FrameRecord* next = RecordList::next(record);
        if (match(*record))
            node.timed.remove(record);
        record = next;
    }
}

}  // namespace phantbus
