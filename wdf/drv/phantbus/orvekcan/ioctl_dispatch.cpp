// The I/O-control interface: every control code of the device, its records
// and the rules common to all of them.

#include "bridged_request.h"
#include "info_records.h"
#include "orvekcan.h"

#include "phantbus/filter_requests.h"
#include "phantbus/node_requests.h"
#include "phantbus/osif.h"
#include "phantbus/rw_requests.h"
#include "vylan/orvekcan_ioctl.h"

#include <cstring>
#include <iterator>

namespace orvekcan {
namespace {

using namespace phantbus;

// What a code does with its request.
enum class Op {
    IdEnable,
    IdRegion,
    Set29BitMask,
    HandleFilter,
    SetMode,
    SetQueueSizes,
    SetTimeouts,
    GetRxTimeout,
    GetTxTimeout,
    Send,
    Write,
    Take,
    Read,
    FlushRx,
    RxCount,
    AbortRx,
    AbortTx,
    TxObject,
    CheckHandle,
    CardWord,
    Features,
    Status,
    Info,
    Node,  // the node sub-code answers
    DarMode,  // a node sub-code, traced
    BoardCtlPair,  // a node sub-code with an 8-byte record each way
};

// The state admit demands of the file's handle. SET_MODE and SET_QUEUE_SIZES need NotAttached, as
// they prepare the attach; the other rows of kCodes need Attached.
enum class Handle { Attached, NotAttached };

// One row of kCodes: admit reads the handle rule and the two minimums, run switches on op, and the
// meaning of argument depends on op. Buffers longer than the minimum pass.
struct ControlCode {
    uint32_t code;
    Op op;
    Handle handle;
    // Zero for the frame and transmit-object codes: their lengths are judged further on, so an
    // empty write ends with STATUS_INVALID_PARAMETER and not STATUS_BUFFER_TOO_SMALL.
    uint32_t inputMinimum;
    uint32_t outputMinimum;
    uint32_t argument;  // node sub-code, record size, or transmit-object mode
    uint32_t recordSize = 0;  // of a transmit-object request
};

constexpr Handle A = Handle::Attached;

// Call::read and Call::answer check no lengths, so the minimums here keep them inside the buffer:
// a handler that reads a word at offset 4 needs an input minimum of at least 8. Variants of a code
// share an op and differ in record size, as SEND, SEND_T and SEND_X do.
constexpr ControlCode kCodes[] = {
    {IOCTL_ORVEKCAN_ID_ENABLE, Op::IdEnable, A, 8, 0, 0},
    {IOCTL_ORVEKCAN_SET_BAUDRATE, Op::Node, A, 4, 0, NODE_SET_BAUDRATE},
    {IOCTL_ORVEKCAN_SET_MODE, Op::SetMode, Handle::NotAttached, 4, 0, 0},
    {IOCTL_ORVEKCAN_SET_TIMEOUTS, Op::SetTimeouts, A, 8, 0, 0},
    {IOCTL_ORVEKCAN_SEND, Op::Send, A, 0, 0, sizeof(CMSG)},
    {IOCTL_ORVEKCAN_WRITE, Op::Write, A, 0, 0, sizeof(CMSG)},
    {IOCTL_ORVEKCAN_TAKE, Op::Take, A, 0, 0, sizeof(CMSG)},
    {IOCTL_ORVEKCAN_READ, Op::Read, A, 0, 0, sizeof(CMSG)},
    {IOCTL_ORVEKCAN_SET_QUEUE_SIZES, Op::SetQueueSizes, Handle::NotAttached, 8, 0, 0},
    {IOCTL_ORVEKCAN_GET_BAUDRATE, Op::Node, A, 0, 4, NODE_GET_BAUDRATE},
    {IOCTL_ORVEKCAN_FLUSH_RX, Op::FlushRx, A, 0, 0, 0},
    {IOCTL_ORVEKCAN_GET_RX_COUNT, Op::RxCount, A, 0, 4, 0},
    {IOCTL_ORVEKCAN_GET_RX_TIMEOUT, Op::GetRxTimeout, A, 0, 4, 0},
    {IOCTL_ORVEKCAN_GET_TX_TIMEOUT, Op::GetTxTimeout, A, 0, 4, 0},
    {IOCTL_ORVEKCAN_SET_29BIT_MASK, Op::Set29BitMask, A, 4, 0, 0},
    {IOCTL_ORVEKCAN_GET_CARD_WORD, Op::CardWord, A, 0, 4, 0},
    {IOCTL_ORVEKCAN_TAKE_T, Op::Take, A, 0, 0, sizeof(CMSG_T)},
    {IOCTL_ORVEKCAN_READ_T, Op::Read, A, 0, 0, sizeof(CMSG_T)},
    {IOCTL_ORVEKCAN_SET_TIMEOUTS_2, Op::SetTimeouts, A, 8, 0, 0},
    {IOCTL_ORVEKCAN_ID_REGION, Op::IdRegion, A, 8, 8, 0},
    {IOCTL_ORVEKCAN_SET_HND_FILTER, Op::HandleFilter, A, 12, 0, 0},
    {IOCTL_ORVEKCAN_SEND_T, Op::Send, A, 0, 0, sizeof(CMSG_T)},
    {IOCTL_ORVEKCAN_WRITE_T, Op::Write, A, 0, 0, sizeof(CMSG_T)},
    {IOCTL_ORVEKCAN_TAKE_X, Op::Take, A, 0, 0, sizeof(CMSG_X)},
    {IOCTL_ORVEKCAN_READ_X, Op::Read, A, 0, 0, sizeof(CMSG_X)},
    {IOCTL_ORVEKCAN_SEND_X, Op::Send, A, 0, 0, sizeof(CMSG_X)},
    {IOCTL_ORVEKCAN_WRITE_X, Op::Write, A, 0, 0, sizeof(CMSG_X)},
    {IOCTL_ORVEKCAN_GET_TX_QUEUE_COUNT, Op::Node, A, 0, 4, NODE_TX_COUNT},
    {IOCTL_ORVEKCAN_SET_BAUDRATE_X, Op::Node, A, sizeof(BitrateSettingRecord), 0, NODE_SET_BAUDRATE_X},
    {IOCTL_ORVEKCAN_GET_BAUDRATE_X, Op::Node, A, 0, sizeof(BitrateSettingRecord), NODE_GET_BAUDRATE_X},
    {IOCTL_ORVEKCAN_BOARD_CTL_33, Op::Node, A, 4, 0, 33},
    {IOCTL_ORVEKCAN_BOARD_CTL_32, Op::Node, A, 0, 4, 32},
    {IOCTL_ORVEKCAN_SET_DAR_MODE, Op::DarMode, A, 4, 0, 40},
    {IOCTL_ORVEKCAN_GET_DAR_MODE, Op::Node, A, 0, 4, 41},
    {IOCTL_ORVEKCAN_GET_STATUS, Op::Status, A, sizeof(StatusRecord), sizeof(StatusRecord), NODE_STATUS_SELECTOR},
    {IOCTL_ORVEKCAN_ABORT_RX, Op::AbortRx, A, 0, 0, 0},
    {IOCTL_ORVEKCAN_ABORT_TX, Op::AbortTx, A, 0, 0, 0},
    {IOCTL_ORVEKCAN_TX_OBJ_CREATE, Op::TxObject, A, 0, 0, TX_OBJ_CREATE, sizeof(CMSG)},
    {IOCTL_ORVEKCAN_TX_OBJ_UPDATE, Op::TxObject, A, 0, 0, TX_OBJ_UPDATE, sizeof(CMSG)},
    {IOCTL_ORVEKCAN_TX_OBJ_AUTOANSWER_OFF, Op::TxObject, A, 0, 0, TX_OBJ_AUTOANSWER_OFF, sizeof(CMSG)},
    {IOCTL_ORVEKCAN_TX_OBJ_DESTROY, Op::TxObject, A, 0, 0, TX_OBJ_DESTROY, sizeof(CMSG)},
    {IOCTL_ORVEKCAN_TX_OBJ_AUTOANSWER_ON, Op::TxObject, A, 0, 0, TX_OBJ_AUTOANSWER_ON, sizeof(CMSG)},
    {IOCTL_ORVEKCAN_CHECK_HANDLE, Op::CheckHandle, A, 0, 0, 0},
    {IOCTL_ORVEKCAN_GET_TIMESTAMP, Op::Node, A, 0, 8, NODE_TIMESTAMP},
    {IOCTL_ORVEKCAN_GET_TIMESTAMP_FREQ, Op::Node, A, 0, 8, NODE_TIMESTAMP_FREQ},
    {IOCTL_ORVEKCAN_GET_FEATURES, Op::Features, A, 0, 4, 0},
    {IOCTL_ORVEKCAN_TX_OBJ_SCHEDULE, Op::TxObject, A, 0, 0, TX_OBJ_SCHEDULE, sizeof(TxScheduleRecord)},
    {IOCTL_ORVEKCAN_TX_OBJ_SCHEDULE_START, Op::TxObject, A, 0, 0, TX_OBJ_SCHEDULE_START, 0},
    {IOCTL_ORVEKCAN_TX_OBJ_SCHEDULE_STOP, Op::TxObject, A, 0, 0, TX_OBJ_SCHEDULE_STOP, 0},
    {IOCTL_ORVEKCAN_TX_OBJ_CREATE_X, Op::TxObject, A, 0, 0, TX_OBJ_CREATE, sizeof(CMSG_X)},
    {IOCTL_ORVEKCAN_TX_OBJ_UPDATE_X, Op::TxObject, A, 0, 0, TX_OBJ_UPDATE, sizeof(CMSG_X)},
    {IOCTL_ORVEKCAN_GET_INFO, Op::Info, A, 0, sizeof(CAN_IF_INFO), NODE_INFO},
    {IOCTL_ORVEKCAN_SET_BUSLOAD_INTERVAL, Op::Node, A, 4, 0, NODE_SET_BUSLOAD_INTERVAL},
    {IOCTL_ORVEKCAN_GET_BUSLOAD_INTERVAL, Op::Node, A, 0, 4, NODE_GET_BUSLOAD_INTERVAL},
    {IOCTL_ORVEKCAN_GET_BITRATE_DETAILS, Op::Node, A, 0, sizeof(BitrateDetails), NODE_BITRATE_DETAILS},
    {IOCTL_ORVEKCAN_GET_BUS_STATISTIC, Op::Node, A, 0, sizeof(CAN_BUS_STATISTIC), NODE_BUS_STATISTIC},
    {IOCTL_ORVEKCAN_CLEAR_BUS_STATISTIC, Op::Node, A, 0, 0, NODE_CLEAR_BUS_STATISTIC},
    {IOCTL_ORVEKCAN_GET_CTRL_STATUS, Op::Node, A, 0, sizeof(CAN_CTRL_STATE), NODE_CTRL_STATUS},
    {IOCTL_ORVEKCAN_BOARD_CTL_16, Op::BoardCtlPair, A, 8, 0, 16},
    {IOCTL_ORVEKCAN_BOARD_CTL_15, Op::BoardCtlPair, A, 8, 0, 15},
    {IOCTL_ORVEKCAN_BOARD_CTL_17, Op::Node, A, 0, 0, 17},
    {IOCTL_ORVEKCAN_BOARD_CTL_25, Op::Node, A, 4, 0, 25},
    {IOCTL_ORVEKCAN_BOARD_CTL_26, Op::Node, A, 0, 4, 26},
    {IOCTL_ORVEKCAN_BOARD_CTL_27, Op::Node, A, 4, 0, 27},
    {IOCTL_ORVEKCAN_BOARD_CTL_28, Op::Node, A, 0, 4, 28},
    {IOCTL_ORVEKCAN_BOARD_CTL_35, Op::Node, A, 0, 24, 35},
    {IOCTL_ORVEKCAN_BOARD_CTL_36, Op::Node, A, 0, 40, 36},
    {IOCTL_ORVEKCAN_BOARD_CTL_18, Op::Node, A, 0, 4, 18},
    {IOCTL_ORVEKCAN_BOARD_CTL_19, Op::Node, A, 4, 0, 19},
    {IOCTL_ORVEKCAN_BOARD_CTL_20, Op::Node, A, 4, 128, 20},
    {IOCTL_ORVEKCAN_BOARD_CTL_21, Op::Node, A, 232, 0, 21},
    {IOCTL_ORVEKCAN_BOARD_CTL_22, Op::Node, A, 4, 0, 22},
    {IOCTL_ORVEKCAN_BOARD_CTL_23, Op::Node, A, 4, 0, 23},
    {IOCTL_ORVEKCAN_BOARD_CTL_24, Op::Node, A, 4, 0, 24},
};
static_assert(std::size(kCodes) == 74);

constexpr uint32_t kUnset = 0xFFFFFFFF;  // "leave as it is" in the timeout and mode records
constexpr uint32_t kBoardCtlPairSize = 8;

const ControlCode* findCode(uint32_t code)
{
    for (const auto& entry : kCodes)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

// One request under way; the net's mutex is held.
struct Call {
    wdf::Request& request;
    OrvekcanFile& file;
    const CAN_CARD& card;
    const ControlCode& entry;
    uint8_t* buffer;  // max(input, output) bytes, the input first; null when both are 0
    size_t inputLength;
    size_t outputLength;
    // Bytes to report back; the dispatch passes the value on for STATUS_SUCCESS and reports 0 for
    // a failure.
    size_t information = 0;

    FILE_CONTEXT* context() { return &file.context; }

    // Copies the value out, which asks no alignment of the buffer and keeps the value when an
    // answer later overwrites the same bytes.
    template <typename T>
    T read(size_t offset = 0) const
    {
        T value;
        std::memcpy(&value, buffer + offset, sizeof value);
        return value;
    }

    // Overwrites the start of the shared buffer, so input still needed must be read before. The
    // row's outputMinimum has to cover sizeof value.
    template <typename T>
    NTSTATUS answer(const T& value)
    {
        std::memcpy(buffer, &value, sizeof value);
        information = sizeof value;
        return STATUS_SUCCESS;
    }
};

// The request went to the core, which completes it now or later.
constexpr NTSTATUS kHandedOn = STATUS_PENDING;

// Both setters end here, so mode and queue sizes may come in either order and the second one
// attaches. Until both are known it succeeds without doing anything. A failed attach keeps the
// stored values and leaves the file unattached, so a setter can be sent again.
NTSTATUS attachWhenReady(OrvekcanFile& file)
{
    FILE_CONTEXT& context = file.context;
    // Zero can stand for "not yet set" because setQueueSizes lets no zero through.
    if (context.mode == MODE_UNSET || context.txQueueSize == 0)
        return STATUS_SUCCESS;
    const NTSTATUS status = orvekcanAttachHandle(&context);
    // With a wrong value here, orvekcanEvtFileClose would either keep the net's open count or give
    // it back a second time after the detach.
    file.attached = status == STATUS_SUCCESS;
    return status;
}

NTSTATUS setMode(Call& call)
{
    const uint32_t mode = call.read<uint32_t>();
    // Storing MODE_UNSET would let the call succeed although attachWhenReady still sees a file
    // without a mode.
    if (mode == MODE_UNSET)
        return STATUS_INVALID_PARAMETER;
    call.file.context.mode = mode;
    return attachWhenReady(call.file);
}

NTSTATUS setQueueSizes(Call& call)
{
    // Transmit size first, then receive size. Both are checked before either is stored, so a
    // refused pair leaves the context as it was: (0, 10) is refused, while (0xFFFFFFFF, 10)
    // becomes 1 and 10.
    uint32_t sizes[2] = {call.read<uint32_t>(0), call.read<uint32_t>(4)};
    for (uint32_t& size : sizes) {
        if (size == kUnset)
            size = 1;
        if (size == 0 || size > QUEUE_SIZE_MAX)
            return STATUS_INVALID_PARAMETER;
    }
    call.file.context.txQueueSize = sizes[0];
    call.file.context.rxQueueSize = sizes[1];
    return attachWhenReady(call.file);
}

// After (250, 750), the pair (0xFFFFFFFF, 500) leaves transmit at 250 and sets receive to 500.
// SET_TIMEOUTS and SET_TIMEOUTS_2 both end here.
NTSTATUS setTimeouts(Call& call)
{
    const uint32_t transmit = call.read<uint32_t>(0);
    const uint32_t receive = call.read<uint32_t>(4);
    if (transmit != kUnset)
        call.file.context.txTimeout = transmit;
    if (receive != kUnset)
        call.file.context.rxTimeout = receive;
    return STATUS_SUCCESS;
}

// Takes a first identifier and a count, and answers with the same 8 bytes, the count replaced by
// what orvekcanIdRegion left in the variable. The bytes are written on failure too, but the
// dispatch then reports a length of 0.
NTSTATUS idRegion(Call& call)
{
    uint32_t count = call.read<uint32_t>(4);
    const NTSTATUS status = orvekcanIdRegion(call.context(), call.read<uint32_t>(0), count);
    std::memcpy(call.buffer + 4, &count, sizeof count);
    call.information = 2 * sizeof(uint32_t);
    return status;
}

NTSTATUS handleFilter(Call& call)
{
    return nuc_hnd_filter_set(call.context(), call.read<uint32_t>(0), call.read<uint32_t>(4), call.read<uint32_t>(8));
}

// Input and output share one buffer, so a sub-code has to take its input before it writes a result
// over it.
NTSTATUS node(Call& call)
{
    return orvekcanNodeIoctl(call.context(), call.entry.argument, call.buffer, call.inputLength, call.buffer,
                             call.outputLength, call.information);
}

NTSTATUS boardCtlPair(Call& call)
{
    // The table leaves the output minimum at 0 so that this check decides: 4 bytes of output give
    // STATUS_INVALID_PARAMETER, where admit would have answered STATUS_BUFFER_TOO_SMALL. A short
    // input still gets the latter.
    if (call.outputLength < kBoardCtlPairSize)
        return STATUS_INVALID_PARAMETER;
    return node(call);
}

NTSTATUS darMode(Call& call)
{
    osif_dbg_print(OSIF_TRACE_INIT, "%s - Set DAR mode to: %08x\n", kTraceName, call.read<uint32_t>());
    return node(call);
}

// The selector in the caller's record picks who answers. Working on a copy of the whole record
// lets the bytes that fillStatusRecord skips return unchanged.
NTSTATUS status(Call& call)
{
    auto record = call.read<StatusRecord>();
    switch (record.selector) {
    case kStatusSelectorStatus:
        fillStatusRecord(record, *call.file.context.net);
        return call.answer(record);
    case kStatusSelectorTraceMask:
        osif_set_trace_mask(traceMaskOf(record));
        call.information = sizeof record;
        return STATUS_SUCCESS;
    default:
        // The sub-code gets the untouched buffer, selector included, and may refuse it: selector 5
        // ends with STATUS_NOT_IMPLEMENTED.
        return node(call);
    }
}

// The core writes its record first and the board's fields go over it; in the reverse order the
// core's answer could overwrite them.
NTSTATUS info(Call& call)
{
    if (const NTSTATUS status = node(call); status != STATUS_SUCCESS)
        return status;
    // Reads back the core's answer, not caller input, which is why the row has an output minimum
    // but no input minimum.
    auto record = call.read<CAN_IF_INFO>();
    fillInformationRecord(record, call.card);
    return call.answer(record);
}

// Write and Read may wait, so they get a request that can be cancelled; Send and Take do not. The
// result is kHandedOn even when the bridge yields no core request, so the dispatch does not
// complete the request itself.
NTSTATUS frames(Call& call, void (*operation)(FILE_CONTEXT*, const std::shared_ptr<Request>&, size_t), bool mayPend)
{
    const auto core = mayPend ? bridgeCancelableRequest(call.request) : bridgeRequest(call.request);
    if (core)
        operation(call.context(), core, call.entry.argument);
    return kHandedOn;
}

// Unlike frames, this hands its status back for the dispatch to complete the request with. The row
// supplies the mode and the record size, which is 0 for the schedule start and stop.
NTSTATUS txObject(Call& call)
{
    return orvekcanTxObjRequest(call.context(), *inputOnlyRequest(call.request), call.entry.argument,
                                call.entry.recordSize);
}

// Runs once admit has passed the handle and the lengths, and the cases rely on both. There is no
// default label, so a compiler can point out an Op without a case.
NTSTATUS run(Call& call)
{
    FILE_CONTEXT* context = call.context();
    switch (call.entry.op) {
    case Op::IdEnable:
        return orvekcanIdEnable(context, call.read<uint32_t>(0), call.read<uint32_t>(4));
    case Op::IdRegion:
        return idRegion(call);
    case Op::Set29BitMask:
        return orvekcanSet29BitMask(context, call.read<uint32_t>());
    case Op::HandleFilter:
        return handleFilter(call);
    case Op::SetMode:
        return setMode(call);
    case Op::SetQueueSizes:
        return setQueueSizes(call);
    case Op::SetTimeouts:
        return setTimeouts(call);
    case Op::GetRxTimeout:
        return call.answer(context->rxTimeout);
    case Op::GetTxTimeout:
        return call.answer(context->txTimeout);
    case Op::Send:
        return frames(call, orvekcanSend, false);
    case Op::Write:
        return frames(call, orvekcanWrite, true);
    case Op::Take:
        return frames(call, orvekcanTake, false);
    case Op::Read:
        return frames(call, orvekcanRead, true);
    case Op::FlushRx:
        nuc_rx_flush(context);
        return STATUS_SUCCESS;
    case Op::RxCount:
        return call.answer(nuc_rx_queued(context));
    case Op::AbortRx:
        nuc_rx_abort(context, STATUS_CANCELLED);
        return STATUS_SUCCESS;
    case Op::AbortTx:
        return nuc_tx_abort(context, STATUS_CANCELLED);
    case Op::TxObject:
        return txObject(call);
    case Op::CheckHandle:
        return STATUS_SUCCESS;
    case Op::CardWord:
        return call.answer(uint32_t(0));
    case Op::Features:
        return call.answer(context->net->features);
    case Op::Status:
        return status(call);
    case Op::Info:
        return info(call);
    case Op::Node:
        return node(call);
    case Op::DarMode:
        return darMode(call);
    case Op::BoardCtlPair:
        return boardCtlPair(call);
    }
    return STATUS_INVALID_DEVICE_REQUEST;
}

// The handle and buffer rules of the code; STATUS_SUCCESS lets it run.
NTSTATUS admit(const ControlCode& entry, const OrvekcanFile& file, size_t inputLength, size_t outputLength)
{
    // The handle rule comes first: an unattached file with a short buffer gets
    // STATUS_INVALID_HANDLE. For a NotAttached code the comparison turns round, so mode and queue
    // sizes are refused after the attach.
    const bool attached = file.context.handle != nullptr;
    if (attached != (entry.handle == Handle::Attached))
        return STATUS_INVALID_HANDLE;
    if (inputLength < entry.inputMinimum || outputLength < entry.outputMinimum)
        return STATUS_BUFFER_TOO_SMALL;
    return STATUS_SUCCESS;
}

}  // namespace

void orvekcanEvtIoDeviceControl(wdf::Queue& queue, wdf::Request& request, size_t outputLength, size_t inputLength,
                                uint32_t controlCode)
{
    wdf::FileObject* fileObject = request.fileObject();
    // orvekcanEvtDeviceFileCreate sets the context on success and orvekcanEvtFileClose removes it,
    // so null also covers a file whose creation was refused.
    OrvekcanFile* file = fileObject ? fileObject->context<OrvekcanFile>() : nullptr;
    if (!file) {
        request.complete(STATUS_INVALID_HANDLE);
        return;
    }
    const ControlCode* entry = findCode(controlCode);
    if (!entry) {
        request.complete(STATUS_INVALID_DEVICE_REQUEST);
        return;
    }
    // Held from admit through run. orvekcanEvtFileCleanup closes the handle under the same mutex,
    // so the handle that admit found is still there when run uses it.
    std::lock_guard guard(file->context.net->mutex);
    NTSTATUS status = admit(*entry, *file, inputLength, outputLength);
    if (status != STATUS_SUCCESS) {
        request.complete(status);
        return;
    }
    // Frames go through a core request of their own, whose output grows
    // with what is delivered: their room is not taken here.
    const bool frames = entry->op == Op::Send || entry->op == Op::Write || entry->op == Op::Take ||
                        entry->op == Op::Read || entry->op == Op::TxObject;
    uint8_t* buffer = frames ? nullptr : requestBuffer(request);
    Call call{request, *file, cardOf(queue.device()), *entry, buffer, inputLength, outputLength};
    status = run(call);
    // A request handed on may already be completed, so it must not be touched here. The length is
    // forced to 0 on failure because idRegion sets call.information whatever its status.
    if (status != kHandedOn)
        request.completeWithInformation(status, status == STATUS_SUCCESS ? call.information : 0);
}

// The device powers down or goes away while the request is the driver's.
void orvekcanEvtIoStop(wdf::Queue&, wdf::Request& request, uint32_t)
{
    wdf::FileObject* fileObject = request.fileObject();
    if (OrvekcanFile* file = fileObject ? fileObject->context<OrvekcanFile>() : nullptr) {
        std::lock_guard guard(file->context.net->mutex);
        // Ends the file's transmit and receive work as a whole, not just this one request.
        nuc_tx_abort(&file->context, STATUS_CANCELLED);
        nuc_rx_abort(&file->context, STATUS_CANCELLED);
    }
    // False acknowledges the stop without asking for the request to be put back into the queue.
    request.stopAcknowledge(false);
}

}  // namespace orvekcan
