/*
 * Carries the records of send, write, take and read requests between their buffers and a file's
 * frame queues. Each entry point checks the handle and the direction's state, points the file at
 * the request's buffer and calls the queue code, which is given the operations table for copying
 * frames and reporting completion. Sends and takes finish within the call, while writes and reads
 * may stay pending in the file's request slots. Cancelling changes the same file state under the
 * net's mutex; the entry points take no lock themselves.
 */
#include "phantbus/rw_requests.h"

#include "phantbus/file_context.h"
#include "phantbus/nucleus_state.h"

#include <algorithm>
#include <cstring>

namespace phantbus {
namespace {

constexpr size_t kClassicRecord = sizeof(CMSG);
// A timed record is a classic one followed directly by its time stamp, and both copy functions
// rely on that layout.
constexpr size_t kTimedRecord = sizeof(CMSG_T);

// Error records reach the caller with a Windows error number in place of a
// kernel status; VYLAN codes pass as they are.
uint32_t errorNumber(uint32_t status)
{
    switch (status) {
    case STATUS_NOT_IMPLEMENTED:
        return 1;
    case STATUS_INVALID_HANDLE:
        return 6;
    case STATUS_INVALID_PARAMETER:
        return 87;
    case STATUS_INSUFFICIENT_RESOURCES:
        return 1450;
    case STATUS_NOT_SUPPORTED:
        return 50;
    case STATUS_CANCELLED:
        return 995;
    case STATUS_DEVICE_REMOVED:
        return 21;
    default:
        return status;
    }
}

// Completes a pending request unless the cancel routine owns it; a cancel
// that already marked the state lets the completion path finish it.
void finishPending(std::shared_ptr<Request>& request, uint32_t state, NTSTATUS status, size_t information)
{
    // Moving it out empties the file's slot even when the request is left to the cancel routine,
    // which holds its own reference.
    std::shared_ptr<Request> finishing = std::move(request);
    if (finishing->unmarkCancelable() == STATUS_CANCELLED && !(state & STATE_CANCELLED))
        return;
    finishing->complete(status, information);
}

Request::CancelRoutine cancelRoutineFor(FILE_CONTEXT* file)
{
    return [net = file->net, file](const std::shared_ptr<Request>& request) {
        orvekcanEvtRequestCancel(*net, file, request);
    };
}

// Appends one record, or drops it when it would not fit whole: 100 bytes of output take four
// records of 24 bytes, since a fifth would end at 120.
void writeRecord(FILE_CONTEXT* file, const CMSG_X& frame, int32_t id)
{
    if (file->rxWritePos + file->rxRecordSize > file->rxLength)
        return;
    // The address is fetched anew for each record, because growing the buffer can move it.
    uint8_t* out = file->rxRequest->outputUpTo(file->rxWritePos + file->rxRecordSize) + file->rxWritePos;
    if (file->rxRecordSize == kTimedRecord) {
        std::memcpy(out, &frame, kClassicRecord);
        std::memcpy(out + kClassicRecord, &frame.timestamp, sizeof frame.timestamp);
    } else {
        std::memcpy(out, &frame, file->rxRecordSize);
    }
    // Written last over the first bytes of the record, since the caller may pass a translated
    // number instead of the frame's own id.
    std::memcpy(out, &id, sizeof id);
    file->rxWritePos += file->rxRecordSize;
}

// Keeps a plain pointer into the request, so the callers clear txBuffer as soon as the queue call
// returns.
void setTxBuffer(FILE_CONTEXT* file, const Request& request, size_t recordSize)
{
    file->txBuffer = request.buffer();
    file->txLength = request.inputLength();
    file->txRecordSize = recordSize;
    file->txReadPos = 0;
}

// rxRequest does not own the request: readRequest keeps a pending read alive, and a take clears
// the pointer before it completes. With 24-byte records, five queued frames reserve 120 bytes and
// an empty queue 24.
void setRxBuffer(FILE_CONTEXT* file, Request& request, size_t recordSize)
{
    // The queued frames come at once, a pending read's first frame later.
    request.reserveOutput(std::max<size_t>(nuc_rx_queued(file), 1) * recordSize);
    file->rxRequest = &request;
    file->rxLength = request.outputLength();
    file->rxRecordSize = recordSize;
    file->rxWritePos = 0;
}

// Copies the next input record into the frame: a CMSG (time stamp 0), a
// CMSG_T or a CMSG_X.
void fetchFrame(FILE_CONTEXT* file, FrameRecord& record)
{
    // There is no bounds check here; the callers derive the frame count from the input length
    // divided by the record size, which limits how often this may run.
    const uint8_t* in = file->txBuffer + file->txReadPos;
    if (file->txRecordSize == sizeof(CMSG_X)) {
        std::memcpy(&record.msg, in, sizeof(CMSG_X));
    } else {
        // Clear what a classic record does not carry, so nothing of an
        // earlier frame travels with this one.
        record.msg = CMSG_X{};
        std::memcpy(&record.msg, in, kClassicRecord);
        if (file->txRecordSize == kTimedRecord)
            std::memcpy(&record.msg.timestamp, in + kClassicRecord, sizeof record.msg.timestamp);
    }
    file->txReadPos += file->txRecordSize;
}

// ---------------------------------------------------------------- operations

void opDetached(FILE_CONTEXT* file)
{
    // From here on the entry points answer with an invalid handle. The event comes last, so a
    // thread waiting for the close finds the handle already cleared.
    file->handle = nullptr;
    board_file_closed(file->net->files);
    file->closeEvent.set();
}

void opTxComplete(FILE_CONTEXT* file, NTSTATUS status, uint32_t doneOk)
{
    if ((file->txState & STATE_MASK) == TX_STATE_WRITE && file->writeRequest) {
        size_t information = 0;
        // The finished count includes frames of a send that was still under way when the write
        // began. With 3 of those and 8 done, the write reports 5 records and succeeds even if the
        // batch ended in an error; with 3 or fewer done it reports zero bytes and the given
        // status.
        if (doneOk > file->txOutstandingAtWrite) {
            information = (doneOk - file->txOutstandingAtWrite) * file->txRecordSize;
            status = STATUS_SUCCESS;
        }
        finishPending(file->writeRequest, file->txState, status, information);
    }
    // This also drops the cancelled mark, which finishPending had to see first.
    file->txState = TX_STATE_IDLE;
}

void opSchedFetch(FILE_CONTEXT* file, TxScheduleRecord& record)
{
    std::memcpy(&record, file->txBuffer + file->txReadPos, sizeof record);
    // Steps by the size of the schedule record, not by txRecordSize.
    file->txReadPos += sizeof record;
}

void opRxComplete(FILE_CONTEXT* file, NTSTATUS status, uint32_t count)
{
    // Only a read is finished here; a take completes its own request after the queue call.
    if ((file->rxState & STATE_MASK) == RX_STATE_READ && file->readRequest)
        finishPending(file->readRequest, file->rxState, status, size_t(count) * file->rxRecordSize);
    file->rxState = RX_STATE_IDLE;
}

void opRxStore(FILE_CONTEXT* file, const CMSG_X& frame)
{
    uint32_t id = uint32_t(frame.id);
    // Only error records carry a status in the id; other identifiers pass unchanged.
    if (frame.len & LEN_ERROR)
        id = errorNumber(id);
    writeRecord(file, frame, int32_t(id));
}

void opRxStoreObj(FILE_CONTEXT* file, const FrameRecord& record, uint32_t* nextId)
{
    writeRecord(file, record.msg, record.msg.id);
    // Input and output share one buffer, so the next wanted identifier stands where the next
    // record will go and must be read before that record is stored. Without room for another
    // identifier, nextId keeps its value.
    if (nextId && file->rxWritePos + sizeof *nextId <= file->rxLength)
        std::memcpy(nextId, file->rxRequest->outputUpTo(file->rxWritePos + sizeof *nextId) + file->rxWritePos,
                    sizeof *nextId);
}

void opIoctlDone(NTSTATUS result, NodeRequestWait* waiting)
{
    // Stored before the event is set, because the waiting thread may read it as soon as it wakes.
    waiting->result = result;
    waiting->done.set();
}

}  // namespace

// The entries go by position and must follow the member order of OcbOperations. One fetch function
// fills two places, as it tells the record layouts apart by txRecordSize.
const OcbOperations orvekcanOcbOperations = {
    opDetached,   opTxComplete, fetchFrame,   fetchFrame,  opSchedFetch,
    opRxComplete, opRxStore,    opRxStoreObj, opIoctlDone, nullptr,
};

NTSTATUS orvekcanAttachHandle(FILE_CONTEXT* file)
{
    if (file->handle)
        return STATUS_INVALID_HANDLE;
    return nuc_ocb_open(file, *file->net, file->mode, file->txQueueSize, file->rxQueueSize, orvekcanOcbOperations);
}

// Queues what fits without waiting and completes the request on every path. A send may follow
// another send whose frames are still outstanding, but not a pending write.
void orvekcanSend(FILE_CONTEXT* file, const std::shared_ptr<Request>& request, size_t recordSize)
{
    ocb* handle = file->handle;
    if (!handle)
        return request->complete(STATUS_INVALID_HANDLE, 0);
    if ((file->txState & STATE_MASK) == TX_STATE_WRITE)
        return request->complete(VYLAN_PENDING_WRITE, 0);
    if (handle->closing)
        return request->complete(STATUS_CANCELLED, 0);

    // A failed send leaves the frames of an earlier one counted as they were.
    const uint32_t previousState = file->txState;
    file->txState = TX_STATE_SEND;
    setTxBuffer(file, *request, recordSize);
    // Goes in as the frames offered and comes back as the frames accepted. If 10 are offered and 6
    // accepted, the request succeeds with the length of 6 records.
    uint32_t count = uint32_t(request->inputLength() / recordSize);
    const NTSTATUS status = nuc_tx_put(file, 0, count);
    file->txBuffer = nullptr;
    if (status == STATUS_SUCCESS || count > 0)
        return request->complete(STATUS_SUCCESS, count * recordSize);
    file->txState = previousState;
    request->complete(status, 0);
}

void orvekcanWrite(FILE_CONTEXT* file, const std::shared_ptr<Request>& request, size_t recordSize)
{
    ocb* handle = file->handle;
    if (!handle)
        return request->complete(STATUS_INVALID_HANDLE, 0);
    const uint32_t frames = uint32_t(request->inputLength() / recordSize);
    if (frames == 0)
        return request->complete(STATUS_INVALID_PARAMETER, 0);
    const uint32_t state = file->txState & STATE_MASK;
    if (state == TX_STATE_WRITE)
        return request->complete(VYLAN_PENDING_WRITE, 0);
    if (handle->closing)
        return request->complete(STATUS_CANCELLED, 0);
    // Frames of an earlier send end in the same batch as this write, so their number is kept for
    // opTxComplete to subtract.
    const uint32_t earlier = state == TX_STATE_SEND ? handle->outstanding : 0;

    // Done before the file changes, so a request that was cancelled beforehand leaves no trace in
    // it.
    if (request->markCancelable(cancelRoutineFor(file)) == STATUS_CANCELLED)
        return request->complete(STATUS_CANCELLED, 0);
    file->txState = TX_STATE_WRITE;
    file->txOutstandingAtWrite = earlier;
    file->writeRequest = request;
    setTxBuffer(file, *request, recordSize);
    uint32_t count = frames;
    const NTSTATUS status = nuc_tx_put(file, file->txTimeout, count);
    file->txBuffer = nullptr;
    // One accepted frame is enough to keep the request pending; opTxComplete works out the final
    // length.
    if (count > 0 || status == STATUS_SUCCESS)
        return;  // pending until the batch ends

    // Nothing was accepted, so the file returns to the send state only if earlier frames are still
    // outstanding.
    file->txState = earlier ? TX_STATE_SEND : TX_STATE_IDLE;
    file->writeRequest.reset();
    if (request->unmarkCancelable() == STATUS_CANCELLED)
        return;  // the cancel routine completes it
    request->complete(status, 0);
}

// Returns the frames that are there and never stays pending, so the request is not made cancelable
// and has no slot in the file.
void orvekcanTake(FILE_CONTEXT* file, const std::shared_ptr<Request>& request, size_t recordSize)
{
    ocb* handle = file->handle;
    if (!handle)
        return request->complete(STATUS_INVALID_HANDLE, 0);
    if (file->rxState & STATE_MASK)
        return request->complete(VYLAN_PENDING_READ, 0);
    if (handle->closing)
        return request->complete(STATUS_CANCELLED, 0);

    file->rxState = RX_STATE_TAKE;
    setRxBuffer(file, *request, recordSize);
    uint32_t count = uint32_t(request->outputLength() / recordSize);
    NTSTATUS status;
    if (handle->mode & VYLAN_MODE_OBJECT) {
        // The wanted identifiers stand in the records themselves.
        if (request->inputLength() < kClassicRecord) {
            status = STATUS_BUFFER_TOO_SMALL;
        } else {
            uint32_t firstId;
            // Copied out first, because the first stored record overwrites these bytes.
            std::memcpy(&firstId, request->buffer(), sizeof firstId);
            status = nuc_rx_get_obj(file, count, firstId);
        }
    } else {
        status = nuc_rx_get(file, 0, count);
        handle->readPending = false;  // a take never waits
    }
    file->rxState = RX_STATE_IDLE;
    file->rxRequest = nullptr;
    // Unlike a send, a failed take reports zero bytes whatever the count says.
    request->complete(status, status == STATUS_SUCCESS ? count * recordSize : 0);
}

void orvekcanRead(FILE_CONTEXT* file, const std::shared_ptr<Request>& request, size_t recordSize)
{
    ocb* handle = file->handle;
    if (!handle)
        return request->complete(STATUS_INVALID_HANDLE, 0);
    if (file->rxState & STATE_MASK)
        return request->complete(VYLAN_PENDING_READ, 0);
    if (handle->closing)
        return request->complete(STATUS_CANCELLED, 0);

    if (request->markCancelable(cancelRoutineFor(file)) == STATUS_CANCELLED)
        return request->complete(STATUS_CANCELLED, 0);
    file->rxState = RX_STATE_READ;
    // Set before the queue call, which can complete the read at once through opRxComplete.
    file->readRequest = request;
    setRxBuffer(file, *request, recordSize);
    uint32_t count = uint32_t(request->outputLength() / recordSize);
    const NTSTATUS status = nuc_rx_get(file, file->rxTimeout, count);
    if (status == STATUS_SUCCESS)
        return;  // completed with the queued frames, or pending until one arrives

    file->rxState = RX_STATE_IDLE;
    // Emptied before the cancel check: if a cancel has claimed the request, its routine no longer
    // finds it in the file and completes it directly.
    file->readRequest.reset();
    if (request->unmarkCancelable() == STATUS_CANCELLED)
        return;
    request->complete(status, 0);
}

// Returns the status and leaves the request's completion to the caller. A record size of zero
// means that the mode brings no records, and the count stays 0; otherwise at least one whole
// record is required.
NTSTATUS orvekcanTxObjRequest(FILE_CONTEXT* file, const Request& request, uint32_t mode, size_t recordSize)
{
    ocb* handle = file->handle;
    if (!handle)
        return STATUS_INVALID_HANDLE;
    if ((file->txState & STATE_MASK) == TX_STATE_WRITE)
        return VYLAN_PENDING_WRITE;
    uint32_t count = 0;
    if (recordSize) {
        count = uint32_t(request.inputLength() / recordSize);
        if (count == 0)
            return STATUS_INVALID_PARAMETER;
    }
    // Frames of an earlier send stay counted as outstanding.
    const uint32_t previousState = file->txState;
    file->txState = TX_STATE_OBJECT;
    setTxBuffer(file, request, recordSize);
    const NTSTATUS status = nuc_tx_obj(file, mode, count);
    file->txBuffer = nullptr;
    // Restored on success as well as on failure, since the object state lasts only for the call.
    file->txState = previousState;
    return status;
}

void orvekcanEvtRequestCancel(NetDescriptor& net, FILE_CONTEXT* file, const std::shared_ptr<Request>& request)
{
    // Held from the claim to the abort, so no other holder of this mutex sees a claimed request
    // without its cancelled mark.
    std::lock_guard guard(net.mutex);
    // The file exists while one of its requests is pending; a request that
    // the driver finished first is not ours to touch.
    if (!request->claimForCancel())
        return;
    if (request == file->readRequest) {
        // Marked before the abort, because finishPending completes a claimed request only when it
        // finds this mark.
        file->rxState |= STATE_CANCELLED;
        nuc_rx_abort(file, STATUS_CANCELLED);
    } else if (request == file->writeRequest) {
        file->txState |= STATE_CANCELLED;
        nuc_tx_abort(file, STATUS_CANCELLED);
    } else {
        // The request is in neither slot, as after a read or write that failed and withdrew it, so
        // it is completed here.
        request->complete(STATUS_CANCELLED, 0);
    }
}

}  // namespace phantbus
