// Nets and handles: creation, attach, close and detach, the backend thread.

#include "nucleus_internal.h"

#include "phantbus/boardrc.h"
#include "phantbus/file_context.h"

#include <algorithm>

namespace phantbus {
namespace {

// Callback for the node's filter table, which knows the node only as an untyped pointer.
void switchBusload(void* node, bool on)
{
    nuc_busload_switch(*static_cast<CAN_NODE*>(node), on);
}

void backendEntry(void* node)
{
    nuc_backend_thread(*static_cast<CAN_NODE*>(node));
}

// Smallest right shift that makes the frequency fit 32 bits: 10,000,000 needs 0, while
// 6,000,000,000 needs 1 and becomes 3,000,000,000. A frequency of 0 also gives 0.
uint32_t timerShiftFor(int64_t frequency)
{
    uint32_t shift = 0;
    while ((uint64_t(frequency) >> shift) > UINT32_MAX)
        ++shift;
    return shift;
}

// Object mode starts with no flags. Otherwise the NO_ bits take kinds away, and FD needs its own
// mode bit as well as data frames: FD together with NO_DATA leaves only FILTER_REMOTE.
uint8_t defaultFilterFlags(uint32_t mode)
{
    if (mode & VYLAN_MODE_OBJECT)
        return 0;
    uint8_t flags = 0;
    if (!(mode & VYLAN_MODE_NO_DATA))
        flags |= FILTER_CLASSIC;
    if (!(mode & VYLAN_MODE_NO_RTR))
        flags |= FILTER_REMOTE;
    if ((mode & VYLAN_MODE_FD) && !(mode & VYLAN_MODE_NO_DATA))
        flags |= FILTER_FD;
    return flags;
}

// Dispatches with a null sender, which marks a generated event, then gives the record back. The
// free list needs the spin lock because nuc_event_queue takes from it under that lock alone,
// without relying on the mutex.
void deliverEvent(CAN_NODE& node, FrameRecord& event)
{
    event.msg.reserved[0] = 0;
    nuc_rx_dispatch(node, event, nullptr);
    event.msg.msg_lost = 0;
    std::lock_guard spin(node.net->spinLock);
    node.freeEvents.pushBack(&event);
}

// A closing handle gives up every identifier it had enabled.
void removeHandleFilters(ocb& handle)
{
    static constexpr struct {
        uint32_t first;
        uint32_t count;
    } kSpaces[] = {{0, ID_11BIT_LAST + 1},
                   {ID_EVENT_FIRST, ID_EVENT_LAST - ID_EVENT_FIRST + 1},
                   {ID_29BIT_FIRST, ID_29BIT_LAST - ID_29BIT_FIRST + 1}};
    constexpr uint32_t mode = FILTER_DISABLE | FILTER_CLASSIC | FILTER_REMOTE | FILTER_TX_OBJECT | FILTER_FD;
    for (const auto& space : kSpaces) {
        // applyRange takes the count by reference, so it gets a copy and the constant table stays
        // as it is.
        uint32_t count = space.count;
        handle.node->filter.applyRange(handleKey(handle), mode, space.first, count);
    }
}

}  // namespace

CAN_NODE::CAN_NODE(NetDescriptor& descriptor) : net(&descriptor), filter(switchBusload, this)
{ }

// Multiplies before dividing, so that fractions of a tick are lost only once: 5 ms at 10,000,000
// Hz is 50,000 ticks. The product fits 64 bits for any milliseconds value while the frequency
// stays below 2^31.
int64_t nuc_ticks(const CAN_NODE& node, uint32_t milliseconds)
{
    return int64_t(milliseconds) * node.timestampFrequency / 1000;
}

// ---------------------------------------------------------------- nets

NTSTATUS nuc_node_attach(NetDescriptor& net)
{
    auto* node = osif_new<CAN_NODE>(net);
    if (!node)
        return STATUS_NO_MEMORY;
    for (FrameRecord& event : node->eventRecords)
        node->freeEvents.pushBack(&event);
    node->timestampFrequency = osif_perf_frequency();
    node->timerShift = timerShiftFor(node->timestampFrequency);
    osif_timer_create(node->netTimer, nuc_node_timer, node);
    osif_timer_create(node->busloadTimer, nuc_busload_timer, node);
    // Nothing in the descriptor has been changed up to here, so a failed start only has to delete
    // the node. Any thread error is reported as STATUS_NO_MEMORY.
    if (osif_thread_create(node->backend, backendEntry, node) != STATUS_SUCCESS) {
        osif_delete(node);
        return STATUS_NO_MEMORY;
    }
    if (node->timestampFrequency == 0)
        net.features &= ~uint32_t(VYLAN_FEATURE_TIMESTAMP);
    net.controllerType = BOARD_CONTROLLER_TYPE;
    net.controllerClock = BOARD_CONTROLLER_CLOCK;
    net.nodeInfo = BOARD_NODE_INFO;
    net.features |= NET_FEATURES_ADDED;
    net.node = node;
    return STATUS_SUCCESS;
}

// Does nothing for a net without a node. The thread and both timers hold the node's address, so
// they are stopped before it is deleted. Handles are not closed here and point to the node too, so
// they must be gone by then.
void nuc_node_detach(NetDescriptor& net)
{
    CAN_NODE* node = net.node;
    if (!node)
        return;
    osif_thread_stop(node->backend);
    osif_timer_cancel(node->netTimer);
    osif_timer_cancel(node->busloadTimer);
    net.node = nullptr;
    osif_delete(node);
}

bool nuc_event_queue(CAN_NODE& node, uint32_t id, uint8_t len, const uint8_t (&data)[8])
{
    return nuc_event_queue(node, id, len, data, uint64_t(osif_perf_counter()));
}

// Returns false, and drops the event, when all NET_EVENT_RECORDS records are in use. Callers pass
// the timestamp themselves when several events have to carry the same time.
bool nuc_event_queue(CAN_NODE& node, uint32_t id, uint8_t len, const uint8_t (&data)[8], uint64_t timestamp)
{
    bool wakeBackend = false;
    {
        std::lock_guard spin(node.net->spinLock);
        FrameRecord* event = node.freeEvents.popFront();
        if (!event)
            return false;
        event->msg = CMSG_X{};
        event->msg.id = int32_t(id);
        event->msg.len = len;
        std::copy(std::begin(data), std::end(data), event->msg.data);
        event->msg.timestamp = timestamp;
        event->transmit = false;
        event->owner = nullptr;
        // Only the push that finds the list empty wakes the thread; later events ride along,
        // because nuc_deliver_completed takes the whole list at once. The wake-up itself waits
        // until the spin lock is released.
        wakeBackend = node.completed.empty();
        node.completed.pushBack(event);
    }
    if (wakeBackend)
        osif_thread_wake(node.backend);
    return true;
}

void nuc_node_cancel_handles(CAN_NODE& node)
{
    // The successor is read after both aborts, so an abort must leave the handle linked and
    // allocated.
    for (ocb* handle = node.handles.front(); handle; handle = HandleList::next(handle)) {
        nuc_tx_abort(handle->file, STATUS_CANCELLED);
        nuc_rx_abort(handle->file, STATUS_CANCELLED);
    }
}

void nuc_backend_thread(CAN_NODE& node)
{
    std::lock_guard guard(node.net->mutex);
    nuc_deliver_completed(node);
}

// Refills delivering only once it is empty, so order holds across refills: if C completes while A
// of A, B is being handled, B still goes before C. The batch lives in the node and not in a local
// list because a completion that ends in nuc_ocb_detach releases the mutex, and another caller may
// then carry on with the same batch. The spin lock covers just the splice, never a completion.
void nuc_deliver_completed(CAN_NODE& node)
{
    for (;;) {
        if (node.delivering.empty()) {
            std::lock_guard spin(node.net->spinLock);
            node.completedChanged |= !node.completed.empty();
            node.delivering.spliceBack(node.completed);
        }
        FrameRecord* record = node.delivering.popFront();
        if (!record)
            return;
        if (record->transmit)
            nuc_tx_done(node, *record);
        else
            deliverEvent(node, *record);
    }
}

// ---------------------------------------------------------------- handles

NTSTATUS nuc_ocb_open(FILE_CONTEXT* file, NetDescriptor& net, uint32_t mode, uint32_t txQueueSize, uint32_t rxQueueSize,
                      const OcbOperations& ops)
{
    CAN_NODE* node = net.node;
    if (!node)
        return STATUS_INVALID_PARAMETER;
    if (mode & VYLAN_MODE_LISTEN_ONLY) {
        if (!(net.features & VYLAN_FEATURE_LISTEN_ONLY))
            return STATUS_INVALID_PARAMETER;
        net.driverFlags |= DRIVER_FLAG_LISTEN_ONLY_USED;
    }
    if (mode & VYLAN_MODE_LIN)
        return NUC_LIN_MODE_REFUSED;
    if ((mode & VYLAN_MODE_FD) && !(net.features & VYLAN_FEATURE_CAN_FD))
        return STATUS_NOT_SUPPORTED;
    if (txQueueSize == 0 || txQueueSize > QUEUE_SIZE_MAX || rxQueueSize == 0 || rxQueueSize > QUEUE_SIZE_MAX)
        return STATUS_INVALID_PARAMETER;

    // The handle, its transmit records and its receive slots in one allocation.
    static_assert(sizeof(ocb) % alignof(FrameRecord) == 0);
    // The records start right behind the ocb and the receive slots right behind the records,
    // without padding, so each size must be a multiple of the next part's alignment.
    static_assert(sizeof(FrameRecord) % FrameRing::alignment() == 0);
    const size_t recordBytes = size_t(txQueueSize) * sizeof(FrameRecord);
    void* memory = osif_alloc(sizeof(ocb) + recordBytes + FrameRing::bytesFor(rxQueueSize));
    if (!memory)
        return STATUS_NO_MEMORY;
    // Built in place in raw memory, so nuc_ocb_detach has to call the destructor itself and then
    // osif_free; the records and slots go with the same block.
    auto* handle = new (memory) ocb();
    auto* records = reinterpret_cast<FrameRecord*>(static_cast<char*>(memory) + sizeof(ocb));

    handle->node = node;
    handle->file = file;
    handle->ops = &ops;
    handle->mode = mode;
    handle->txQueueSize = txQueueSize;
    handle->rxQueueSize = rxQueueSize;
    handle->defaultFilterFlags = defaultFilterFlags(mode);
    osif_timer_create(handle->txTimer, nuc_tx_timer, handle);
    osif_timer_create(handle->rxTimer, nuc_rx_timer, handle);
    for (uint32_t i = 0; i < txQueueSize; ++i) {
        FrameRecord* record = new (&records[i]) FrameRecord{};
        record->owner = handle;
        record->transmit = true;
        handle->freeTx.pushBack(record);
    }
    handle->rxQueue.attach(reinterpret_cast<char*>(records) + recordBytes, rxQueueSize);

    node->handles.pushBack(handle);
    if (node->timestampFrequency == 0)
        node->timestampFrequency = osif_perf_frequency();
    ++node->handleCount;
    file->handle = handle;
    file->mask29 = 0xFFFFFFFF;
    return STATUS_SUCCESS;
}

// Returns STATUS_DEVICE_BUSY when something of the handle is still on its way. The handle then
// lives on, and nuc_ocb_detach_when_idle frees it after the last completion; ocb_op_detached
// reports the end in both cases.
NTSTATUS nuc_ocb_close(FILE_CONTEXT* file)
{
    ocb* handle = file->handle;
    if (!handle)
        return STATUS_INVALID_HANDLE;
    // Goes first, so that no new frame is dispatched to the handle, and because nuc_tx_obj_close
    // expects the filter entries to be gone.
    removeHandleFilters(*handle);
    osif_timer_set(handle->rxTimer, 0);
    osif_timer_set(handle->txTimer, 0);
    handle->armedRxTimeout = handle->armedTxTimeout = 0;
    nuc_tx_obj_close(*handle);
    nuc_tx_abort(file, STATUS_CANCELLED);
    nuc_rx_abort(file, STATUS_CANCELLED);
    // Set only after the aborts: with closing already true, a call of nuc_ocb_detach_when_idle
    // during them could free the handle that is still used here.
    handle->closing = true;
    if (handle->outstanding || handle->objectFramesInFlight || handle->pendedRequests)
        return STATUS_DEVICE_BUSY;
    nuc_ocb_detach(*handle);
    return STATUS_SUCCESS;
}

// May free the handle, so callers must not touch it afterwards. All three counters have to be 0;
// one pended node request is enough to keep a closing handle alive.
void nuc_ocb_detach_when_idle(ocb& handle)
{
    if (handle.closing && !handle.outstanding && !handle.objectFramesInFlight && !handle.pendedRequests)
        nuc_ocb_detach(handle);
}

void nuc_ocb_detach(ocb& handle)
{
    CAN_NODE& node = *handle.node;
    // A callback may be waiting for the mutex; it must finish before the
    // handle goes.
    node.net->mutex.unlock();
    osif_timer_cancel(handle.txTimer);
    osif_timer_cancel(handle.rxTimer);
    node.net->mutex.lock();

    // The last handle takes the net's receive objects with it; the bit rate is forgotten only with
    // the smart-disconnect flag, otherwise the next handle finds it still set.
    if (--node.handleCount == 0) {
        if (node.net->driverFlags & DRIVER_FLAG_SMART_DISCONNECT)
            nuc_baud_reset(node);
        nuc_rx_objects_clear(node);
    }
    node.handles.remove(&handle);
    // Copied out because the handle's memory is gone before the callback runs. The file context is
    // told last, with the mutex held again.
    FILE_CONTEXT* file = handle.file;
    const OcbOperations* ops = handle.ops;
    handle.~ocb();
    osif_free(&handle);
    ops->ocb_op_detached(file);
}

}  // namespace phantbus
