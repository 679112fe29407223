#pragma once

// The core of the virtual CAN driver: the state of each virtual net and of
// every handle on it, and the road of a frame from the handle that sends it
// to the handles that receive it.
//
// Every operation below runs with the net's fast mutex (NetDescriptor::mutex)
// held by the caller, unless it says otherwise, and returns a kernel status
// or a VYLAN result code (0 = success).

#include "phantbus/baud.h"
#include "phantbus/board.h"
#include "phantbus/bus_statistics.h"
#include "phantbus/filter.h"
#include "phantbus/frame_record.h"
#include "phantbus/id_table.h"
#include "phantbus/osif.h"
#include "phantbus/record_pool.h"
#include "phantbus/tx_object.h"

#include <cstddef>

#include "vylan/vylan.h"

namespace phantbus {

struct CAN_NODE;
struct FILE_CONTEXT;
struct ocb;

// Mode 0x8000000 (LIN) is refused at attach with this result.
constexpr NTSTATUS NUC_LIN_MODE_REFUSED = 0xE000001A;

constexpr uint32_t DRIVER_FLAG_LISTEN_ONLY_USED = 0x40;
constexpr uint32_t DRIVER_FLAG_SMART_DISCONNECT = 0x80;

constexpr uint32_t QUEUE_SIZE_MAX = 16384;
constexpr uint32_t NET_EVENT_RECORDS = 1024;
constexpr uint32_t BITRATE_CHANGE_IDLE = 0xFFFFFFFF;
constexpr uint32_t BUSLOAD_INTERVAL_DEFAULT = 1000;  // ms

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

// The bit rate in force on the net.
struct BitrateState {
    uint32_t word = VYLAN_NO_BAUDRATE;  // VYLAN_BAUD_FD after a CAN FD setting
    BitrateSetting setting;  // what the board was given
    BitrateSettingRecord extended{};  // mode 0: none
    BitrateDetails details = baud_no_details();
    uint32_t change = BITRATE_CHANGE_IDLE;  // the word being set while a change runs
};

// A node request that the board answers later: the request waits, without
// the net's mutex, until ocb_op_ioctl_done stores the result.
struct NodeRequestWait {
    OsifEvent done;
    NTSTATUS result = STATUS_PENDING;
};

// The hooks through which the core hands frames and completions back to the
// request layer, in the slot order of the driver. Each runs with the net's
// fast mutex held and must not call back into the core.
struct OcbOperations {
    // The handle is gone; the file context no longer has one.
    void (*ocb_op_detached)(FILE_CONTEXT* file);
    // The transmit batch ended with status; doneOk frames went out without error.
    void (*ocb_op_tx_complete)(FILE_CONTEXT* file, NTSTATUS status, uint32_t doneOk);
    // Fill record's frame from the next input record of the request.
    void (*ocb_op_tx_fetch)(FILE_CONTEXT* file, FrameRecord& record);
    // The same for a transmit-object request.
    void (*ocb_op_obj_fetch)(FILE_CONTEXT* file, FrameRecord& record);
    // The next schedule record of the request.
    void (*ocb_op_sched_fetch)(FILE_CONTEXT* file, TxScheduleRecord& record);
    // The read ended with status and count frames.
    void (*ocb_op_rx_complete)(FILE_CONTEXT* file, NTSTATUS status, uint32_t count);
    // Write the frame at the request's next output record.
    void (*ocb_op_rx_store)(FILE_CONTEXT* file, const FrameRecord& record);
    // The same for a receive object; when nextId is given, it receives the
    // identifier that stands behind the written record in the buffer.
    void (*ocb_op_rx_store_obj)(FILE_CONTEXT* file, const FrameRecord& record, uint32_t* nextId);
    // A node request that the board had pended is answered.
    void (*ocb_op_ioctl_done)(NTSTATUS result, NodeRequestWait* waiting);
    // A frame was queued for the handle; optional.
    void (*ocb_op_queued)(FILE_CONTEXT* file);
};

// Acceptance pair of one identifier kind: a frame passes when (id AND care) = code.
struct AcceptancePair {
    uint32_t care;
    uint32_t code;
};

enum AcceptanceKind : uint32_t { ACCEPT_11BIT = 0, ACCEPT_29BIT = 1, ACCEPT_EVENT = 2, ACCEPT_KINDS = 3 };

// Open control block: one per attached file handle, in one allocation with
// its transmit and receive records, so that the frame paths never allocate.
struct ocb {
    CAN_NODE* node = nullptr;
    FILE_CONTEXT* file = nullptr;
    const OcbOperations* ops = nullptr;
    uint32_t mode = 0;
    uint32_t txQueueSize = 0;
    uint32_t rxQueueSize = 0;
    uint8_t defaultFilterFlags = 0;
    AcceptancePair acceptance[ACCEPT_KINDS] = {};

    // Timeouts of the operation in progress (ms, 0 = none) and when they end
    // (performance counter), so that a late timer of an earlier operation
    // cannot end a newer one.
    uint32_t armedTxTimeout = 0;
    uint32_t armedRxTimeout = 0;
    int64_t txDeadline = 0;
    int64_t rxDeadline = 0;
    OsifTimer txTimer;
    OsifTimer rxTimer;

    RecordList freeTx;
    RecordList freeRx;
    RecordList rxQueue;

    // Transmit objects of the handle; their records, and those of the frames
    // they send, come from the object pool.
    ObjectList objects;
    RecordPool objectPool;

    uint32_t outstanding = 0;  // frames of the transmit batch not yet completed
    uint32_t doneCount = 0;
    uint32_t doneOkCount = 0;
    uint32_t timedCount = 0;  // frames of this handle in the net's timed list
    uint32_t objectFramesInFlight = 0;
    uint32_t pendedRequests = 0;

    bool readPending = false;
    bool closing = false;
    bool aborting = false;

    ListLinks<ocb> netLinks = {};
};

using HandleList = IntrusiveList<ocb, &ocb::netLinks>;

// One virtual CAN net.
struct CAN_NODE {
    explicit CAN_NODE(NetDescriptor& descriptor);

    NetDescriptor* net;
    HandleList handles;
    uint32_t handleCount = 0;
    int64_t timestampFrequency = 0;
    uint32_t timerShift = 0;  // right shifts that bring the frequency below 2^32

    // Records waiting for the backend thread (sent frames and generated
    // events), frames accepted and not yet taken by the board, frames the
    // board is sending. Changed only under the spin lock; the marks tell a
    // walker that dropped the lock to start again.
    RecordList completed;
    RecordList pendingTx;
    RecordList inTransmission;
    bool completedChanged = false;
    bool pendingChanged = false;
    bool inTransmissionChanged = false;

    // Frames waiting for their due time, earliest first.
    RecordList timed;
    OsifTimer netTimer;

    RecordList freeEvents;
    FilterTable filter;
    IdTable<FrameRecord> rxObjects;
    RecordList rxObjectList;
    RecordPool rxObjectPool;
    IdTable<FrameRecord> txObjects;
    ocb* schedulerOwner = nullptr;

    // The bus-load event runs while a handle has it enabled.
    bool busloadEnabled = false;
    uint32_t busloadInterval = BUSLOAD_INTERVAL_DEFAULT;
    OsifTimer busloadTimer;

    BitrateState bitrate;
    OSIF_DPC_CONTEXT backend;
    FrameRecord eventRecords[NET_EVENT_RECORDS] = {};
};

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
// Returns every queued received frame to the free list.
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
