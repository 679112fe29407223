#pragma once

// The core of the virtual CAN driver: the state of each virtual net and of
// every handle on it, and the road of a frame from the handle that sends it
// to the handles that receive it.
//
// Every operation below runs with the net's fast mutex (NetDescriptor::mutex)
// held by the caller, unless it says otherwise, and returns a kernel status
// or a VYLAN result code (0 = success).

#include "phantbus/board.h"
#include "phantbus/bus_statistics.h"
#include "phantbus/osif.h"

#include <cstddef>

#include "vylan/vylan.h"

namespace phantbus {

struct CAN_NODE;
struct FILE_CONTEXT;
struct ocb;
struct OcbOperations;

// Mode 0x8000000 (LIN) is refused at attach with this result.
constexpr NTSTATUS NUC_LIN_MODE_REFUSED = 0xE000001A;

constexpr uint32_t DRIVER_FLAG_LISTEN_ONLY_USED = 0x40;
constexpr uint32_t DRIVER_FLAG_SMART_DISCONNECT = 0x80;

constexpr uint32_t QUEUE_SIZE_MAX = 16384;

// One per board: the net's identity, its locks and the net itself.
struct NetDescriptor {
    uint32_t netNumber = 0;
    uint32_t features = 0;  // the net's feature word
    uint32_t driverFlags = 0;  // copy of the driver flags
    OsifFastMutex mutex;  // serialises every request and all timer work of the net
    OsifSpinLock spinLock;  // guards the net's record lists
    uint8_t controllerType = 0;
    uint32_t controllerClock = 0;
    uint8_t nodeInfo = 0;
    // Counted under the spin lock: the virtual board counts inside its transmission.
    BusStatistics statistics;
    BoardFiles files;  // the board carries this one net
    CAN_NODE* node = nullptr;
};

// A node request that the board answers later: the request waits, without
// the net's mutex, until ocb_op_ioctl_done stores the result.
struct NodeRequestWait {
    OsifEvent done;
    NTSTATUS result = STATUS_PENDING;
};

enum AcceptanceKind : uint32_t { ACCEPT_11BIT = 0, ACCEPT_29BIT = 1, ACCEPT_EVENT = 2, ACCEPT_KINDS = 3 };

// ---------------------------------------------------------------- nets

// Creates the net of a descriptor and starts its backend thread.
// STATUS_NO_MEMORY with nothing left behind. Called without the mutex.
NTSTATUS nuc_node_attach(NetDescriptor& net);
// Stops the net's thread and timers and frees it; every handle must be gone.
// Called without the mutex.
void nuc_node_detach(NetDescriptor& net);

// Queues a generated event (identifier, length and data as given) for
// delivery to every handle that enabled its identifier; no free event
// record: the event is dropped. Returns whether it was queued.
bool nuc_event_queue(CAN_NODE& node, uint32_t id, uint8_t len, const uint8_t (&data)[8], uint64_t timestamp);
bool nuc_event_queue(CAN_NODE& node, uint32_t id, uint8_t len, const uint8_t (&data)[8]);  // time stamp now

// ---------------------------------------------------------------- bit rates

// Sets a bit-rate word (every form of the VYLAN word). A failure leaves the
// bit rate in force as it was; a change queues the change event 0x40000001.
NTSTATUS nuc_baudrate_set(CAN_NODE& node, uint32_t word);
// Sets an extended record, classic or CAN FD.
NTSTATUS nuc_baudrate_set_x(CAN_NODE& node, const BitrateSettingRecord& record);
// Back to "no bit rate" (power-down, or the last close with SmartDisconnect).
void nuc_baud_reset(CAN_NODE& node);

// ---------------------------------------------------------------- node requests

// Node sub-codes (the I/O-control interface's sub-code column).
enum NodeSubCode : uint32_t {
    NODE_TIMESTAMP = 1,
    NODE_TIMESTAMP_FREQ = 2,
    NODE_GET_BAUDRATE = 3,
    NODE_SET_BAUDRATE = 4,
    NODE_GET_BUSLOAD_INTERVAL = 8,
    NODE_SET_BUSLOAD_INTERVAL = 9,
    NODE_STATUS_SELECTOR = 10,
    NODE_BUS_STATISTIC = 11,
    NODE_CLEAR_BUS_STATISTIC = 12,
    NODE_CTRL_STATUS = 13,
    NODE_BITRATE_DETAILS = 14,
    NODE_GET_BAUDRATE_X = 29,
    NODE_SET_BAUDRATE_X = 30,
    NODE_INFO = 31,
    NODE_TX_COUNT = 37,
};

// Answers one node sub-code: the virtual board first where it may, else
// the core. input and output may be the same buffer (an in/out record is
// read before it is overwritten); written receives the bytes of the answer.
// STATUS_DEVICE_BUSY: the board pended the request; waiting receives the
// result later through ocb_op_ioctl_done.
NTSTATUS nuc_ioctl(FILE_CONTEXT* file, NodeRequestWait* waiting, uint32_t subCode, const void* input,
                   size_t inputLength, void* output, size_t outputLength, size_t& written);
// The board answers a request it had pended.
void nuc_ioctl_done(ocb& handle, NTSTATUS result, NodeRequestWait* waiting);

// Restarts the bus-load timer after a power-up when a handle still wants the event.
void nuc_busload_resume(CAN_NODE& node);
// Ends the transmit batch and a pending read of every handle of the net with
// STATUS_CANCELLED (power-down, surprise removal).
void nuc_node_cancel_handles(CAN_NODE& node);

// ---------------------------------------------------------------- handles

// Creates the handle of an open file and attaches it to the net.
NTSTATUS nuc_ocb_open(FILE_CONTEXT* file, NetDescriptor& net, uint32_t mode, uint32_t txQueueSize, uint32_t rxQueueSize,
                      const OcbOperations& ops);
// STATUS_SUCCESS: detached; STATUS_DEVICE_BUSY: the handle detaches when its
// outstanding work ends. Either way ocb_op_detached tells when it is gone.
NTSTATUS nuc_ocb_close(FILE_CONTEXT* file);

// ---------------------------------------------------------------- frames

// Queues up to count frames fetched through ocb_op_tx_fetch; count comes
// back as the number accepted. The result is the reason the loop stopped,
// even when frames were accepted.
NTSTATUS nuc_tx_put(FILE_CONTEXT* file, uint32_t txTimeout, uint32_t& count);
// Ends the handle's transmit batch with status.
NTSTATUS nuc_tx_abort(FILE_CONTEXT* file, NTSTATUS status);

// Hands up to count queued frames to ocb_op_rx_store, or, with the queue
// empty, leaves a read pending (count 0).
NTSTATUS nuc_rx_get(FILE_CONTEXT* file, uint32_t rxTimeout, uint32_t& count);
// Object mode: copies the receive object of each identifier named in the
// request's records, the first being firstId.
NTSTATUS nuc_rx_get_obj(FILE_CONTEXT* file, uint32_t& count, uint32_t firstId);
// Ends a pending read with status.
void nuc_rx_abort(FILE_CONTEXT* file, NTSTATUS status);
// Drops every received frame the handle has queued.
void nuc_rx_flush(FILE_CONTEXT* file);
uint32_t nuc_rx_queued(FILE_CONTEXT* file);

// ---------------------------------------------------------------- transmit objects

// Runs one transmit-object request (TxObjMode) over count records fetched
// through ocb_op_obj_fetch or ocb_op_sched_fetch (none for start and stop);
// count comes back as the records handled before the first failure.
NTSTATUS nuc_tx_obj(FILE_CONTEXT* file, uint32_t mode, uint32_t& count);
// Stops the net's scheduler, whoever owns it (power-down).
void nuc_scheduler_stop(CAN_NODE& node);

// ---------------------------------------------------------------- filters

// Adds the flag bits of mode (bits 0-4) for count identifiers from first,
// or removes them with FILTER_DISABLE; count comes back as the number handled.
NTSTATUS nuc_id_range(FILE_CONTEXT* file, uint32_t mode, uint32_t first, uint32_t& count);
// Sets the acceptance pair of one identifier kind from a code and a mask of
// don't-care bits.
NTSTATUS nuc_hnd_filter_set(FILE_CONTEXT* file, uint32_t code, uint32_t mask, uint32_t kind);

}  // namespace phantbus
