#pragma once

// The state of a virtual net and of every handle on it, shared by the
// core's sources and the tests that look inside; outside the core a net is
// only its NetDescriptor.

#include "phantbus/baud.h"
#include "phantbus/filter.h"
#include "phantbus/frame_ring.h"
#include "phantbus/frame_record.h"
#include "phantbus/id_table.h"
#include "phantbus/nucleus.h"
#include "phantbus/record_pool.h"
#include "phantbus/tx_object.h"

namespace phantbus {

constexpr uint32_t NET_EVENT_RECORDS = 1024;
constexpr uint32_t BITRATE_CHANGE_IDLE = 0xFFFFFFFF;
constexpr uint32_t BUSLOAD_INTERVAL_DEFAULT = 1000;  // ms

// The bit rate in force on the net.
struct BitrateState {
    uint32_t word = VYLAN_NO_BAUDRATE;  // VYLAN_BAUD_FD after a CAN FD setting
    BitrateSetting setting;  // what the board was given
    BitrateSettingRecord extended{};  // mode 0: none
    BitrateDetails details = baud_no_details();
    uint32_t change = BITRATE_CHANGE_IDLE;  // the word being set while a change runs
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
    void (*ocb_op_rx_store)(FILE_CONTEXT* file, const CMSG_X& frame);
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

// Open control block: one per attached file handle, in one allocation with
// its transmit records and receive slots, so that the frame paths never allocate.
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
    FrameRing rxQueue;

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
    // Taken off the completed list together and not yet completed; changed
    // under the mutex.
    RecordList delivering;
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

}  // namespace phantbus
