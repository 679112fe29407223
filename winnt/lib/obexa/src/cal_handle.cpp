// Opening, changing and closing CAL handles, and the bit-rate call.

#include "cal_context.h"
#include "result_map.h"
#include "vylan_port.h"

#include <new>

using obexa::mapVylanResult;
using obexa::vylanPort;

namespace {

constexpr uint16_t kAutoAnswerByDriver =
    CANCAL_FLAG_RTR_AUTO_ANSWER | CANCAL_FLAG_RTR_SERVER | CANCAL_FLAG_RTR_ID_TO_DRIVER;
constexpr uint16_t kSdoFlags = CANCAL_FLAG_SDO | CANCAL_FLAG_SDO_QUEUED;
constexpr uint16_t kMinimumVylanVersion = 0x2300;
constexpr int32_t kLargestStandardId = 0x7FF;

// Open modes: 16 and 32 are the library's "no remote frames" and "no data
// frames"; 34 adds the automatic answer.
constexpr uint32_t kModeDataFrames = VYLAN_MODE_NO_RTR;
constexpr uint32_t kModeRemoteServer = VYLAN_MODE_NO_DATA;
constexpr uint32_t kModeRemoteAutoAnswer = VYLAN_MODE_NO_DATA | 0x02;
constexpr int32_t kNoQueue = -1;
constexpr int32_t kSdoQueue = 127;

bool isValidId(int32_t id)
{
    // The 29-bit range is the flag 0x20000000 plus identifiers up to 0x1FFFFFFF. Values between
    // the two ranges are refused, so the 29-bit identifier 0x800 must come in as 0x20000800.
    return (id >= 0 && id <= kLargestStandardId) || (id >= VYLAN_IDFLAG_29BIT && id <= 0x3FFFFFFF);
}

// A VYLAN handle that is closed again unless the open succeeds as a whole.
class PendingVylanHandle {
public:
    explicit PendingVylanHandle(VYLAN_HANDLE handle) : handle_(handle) { }
    ~PendingVylanHandle()
    {
        if (handle_ != VYLAN_NO_HANDLE) {
            vylanPort().close(handle_);
        }
    }
    PendingVylanHandle(const PendingVylanHandle&) = delete;
    PendingVylanHandle& operator=(const PendingVylanHandle&) = delete;
    VYLAN_HANDLE get() const { return handle_; }
    // After this the destructor closes nothing; closing is then up to canCalClose.
    void keep() { handle_ = VYLAN_NO_HANDLE; }

private:
    VYLAN_HANDLE handle_;
};

struct QueueSetup {
    uint32_t mode;
    int32_t txQueue;
    int32_t rxQueue;
};

// Later steps override earlier ones, so their order matters. With flags 0x14 and both identifiers,
// the queues go from 1 and 1 to 127 and 127, then to 127 for tx and 1 for rx. A remote server gets
// a receive queue even without an rx identifier, because requests arrive on its tx identifier.
QueueSetup queueSetupFor(const CanCalContext& ctx)
{
    QueueSetup setup{kModeDataFrames, ctx.hasTxId() ? 1 : kNoQueue, ctx.hasRxId() ? 1 : kNoQueue};
    if (ctx.hasAnyFlag(CANCAL_FLAG_SDO_QUEUED)) {
        setup.txQueue = setup.rxQueue = kSdoQueue;
    }
    if (ctx.hasTxId() && ctx.hasAnyFlag(CANCAL_FLAG_RTR_SERVER)) {
        setup.rxQueue = 1;
        setup.mode = ctx.hasAnyFlag(CANCAL_FLAG_RTR_AUTO_ANSWER) ? kModeRemoteAutoAnswer : kModeRemoteServer;
    }
    return setup;
}

// Enables the identifiers the handle receives; false when the library refuses.
// An absent identifier is not handed to the library.
bool enableIds(const CanCalContext& ctx, int32_t autoAnswerId)
{
    // A refusal does not undo the identifiers added before it; canCalOpen then gives up the whole
    // VYLAN handle, which PendingVylanHandle closes.
    auto& port = vylanPort();
    if (ctx.hasRxId()) {
        if (port.idAdd(ctx.vylan, ctx.rxId) != VYLAN_SUCCESS) {
            return false;
        }
        if (ctx.rxId & VYLAN_IDFLAG_29BIT) {
            uint32_t mask = 0;
            if (port.ioctl(ctx.vylan, VYLAN_IOCTL_SET_29BIT_MASK, &mask) != VYLAN_SUCCESS) {
                return false;
            }
        }
    }
    if (ctx.hasAnyFlag(CANCAL_FLAG_RTR_SERVER)) {
        if (ctx.hasFlags(kAutoAnswerByDriver) &&
            port.ioctl(ctx.vylan, VYLAN_IOCTL_AUTOANSWER_ID, &autoAnswerId) != VYLAN_SUCCESS) {
            return false;
        }
        // Clients' remote requests carry the tx identifier, so the handle must receive on it.
        if (ctx.hasTxId() && port.idAdd(ctx.vylan, ctx.txId) != VYLAN_SUCCESS) {
            return false;
        }
    }
    return true;
}

bool vylanVersionSuffices(VYLAN_HANDLE handle)
{
    CAN_IF_STATUS status{};
    return vylanPort().status(handle, &status) == VYLAN_SUCCESS && status.dll >= kMinimumVylanVersion;
}

CanCalResult changeRxId(CanCalContext& ctx, int32_t rxId)
{
    // Adding before deleting keeps the old identifier working if the new one is refused.
    // VYLAN_ID_ALREADY_ENABLED covers a change to the current identifier, where a delete would
    // switch its reception off.
    const VYLAN_RESULT added = vylanPort().idAdd(ctx.vylan, rxId);
    if (added == VYLAN_SUCCESS) {
        vylanPort().idDelete(ctx.vylan, ctx.rxId);
    } else if (added != VYLAN_ID_ALREADY_ENABLED) {
        return mapVylanResult(added);
    }
    ctx.rxId = ctx.rxFrame.id = rxId;
    return MCAL_OK;
}

CanCalResult changeTimeout(CanCalContext& ctx, uint32_t command, int32_t value, int32_t& stored)
{
    // The record takes the value only after VYLAN has accepted it, so a refused timeout leaves the
    // stored one unchanged.
    if (VYLAN_RESULT set = vylanPort().ioctl(ctx.vylan, command, &value); set != VYLAN_SUCCESS) {
        return mapVylanResult(set);
    }
    stored = value;
    return MCAL_OK;
}

bool isKeptOrStandardId(int32_t id)
{
    // -1 stands for "keep the value". 29-bit identifiers are refused here although canCalOpen
    // takes them.
    return id == -1 || (id >= 0 && id <= kLargestStandardId);
}

}  // namespace

extern "C" {

OBEXA_API CanCalHandle canCalOpen(int32_t net, int32_t txId, int32_t rxId, uint32_t flags, int32_t txTimeout,
                                  int32_t rxTimeout)
{
    // With the driver answering remote requests itself, the rx identifier
    // is its answer's identifier, not one this handle receives.
    int32_t autoAnswerId = -1;
    if ((flags & kAutoAnswerByDriver) == kAutoAnswerByDriver) {
        autoAnswerId = rxId;
        rxId = -1;
    }
    const bool hasTx = txId >= 0;
    const bool hasRx = rxId >= 0;
    // One identifier is enough except for SDO handles, which need both. The test runs after the rx
    // identifier was moved to autoAnswerId, so driver answering combined with an SDO flag is
    // refused too.
    if ((!hasTx && !hasRx) || ((!hasTx || !hasRx) && (flags & kSdoFlags))) {
        return nullptr;
    }
    if ((hasTx && !isValidId(txId)) || (hasRx && !isValidId(rxId))) {
        return nullptr;
    }

    std::shared_ptr<CanCalContext> ctx;
    // Callers may be C code, which cannot handle an exception, so a failed allocation becomes a
    // null handle.
    try {
        ctx = std::make_shared<CanCalContext>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    ctx->flags = static_cast<uint16_t>(flags);
    ctx->txId = ctx->txFrame.id = txId;
    ctx->rxId = ctx->rxFrame.id = rxId;
    ctx->txTimeout = txTimeout;
    ctx->rxTimeout = rxTimeout;

    const QueueSetup setup = queueSetupFor(*ctx);
    VYLAN_HANDLE opened = VYLAN_NO_HANDLE;
    if (vylanPort().open(net & 0xFF, setup.mode, setup.txQueue, setup.rxQueue, txTimeout, rxTimeout, &opened) !=
        VYLAN_SUCCESS) {
        return nullptr;
    }
    PendingVylanHandle pending(opened);
    ctx->vylan = opened;
    // The order matters: enableIds works on ctx->vylan, set just above, and the record enters the
    // table last, so no other call can find a half-opened handle.
    if (!vylanVersionSuffices(opened) || !enableIds(*ctx, autoAnswerId) || !obexa::openHandles().add(ctx)) {
        return nullptr;
    }
    pending.keep();
    // The raw pointer serves as the handle's value; the table's share keeps the record alive once
    // ctx goes out of scope.
    return ctx.get();
}

OBEXA_API CanCalResult canCalClose(CanCalHandle h)
{
    // Taking the record out first means that a second close gets MCAL_INVALID_HANDLE. The handle
    // is gone even when the VYLAN close below reports an error.
    auto ctx = obexa::removeOpen<CanCalContext>(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    const VYLAN_RESULT closed = vylanPort().close(ctx->vylan);
    ctx->magic = 0;
    return mapVylanResult(closed);
}

OBEXA_API CanCalResult canCalChgHndParams(CanCalHandle h, int32_t txId, int32_t rxId, int32_t txTimeout,
                                          int32_t rxTimeout)
{
    auto ctx = obexa::findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (!ctx->hasAnyFlag(kSdoFlags) || !isKeptOrStandardId(txId) || !isKeptOrStandardId(rxId)) {
        return MCAL_PARA_ERROR;
    }
    // Changes are applied one by one with no rollback: if setting the rx timeout fails, the new
    // identifiers are already in force.
    if (rxId != -1) {
        if (CanCalResult changed = changeRxId(*ctx, rxId); changed != MCAL_OK) {
            return changed;
        }
    }
    if (txId != -1) {
        ctx->txId = ctx->txFrame.id = txId;
    }
    if (rxTimeout != -1) {
        if (CanCalResult changed = changeTimeout(*ctx, VYLAN_IOCTL_SET_RX_TIMEOUT, rxTimeout, ctx->rxTimeout);
            changed != MCAL_OK) {
            return changed;
        }
    }
    if (txTimeout != -1) {
        return changeTimeout(*ctx, VYLAN_IOCTL_SET_TX_TIMEOUT, txTimeout, ctx->txTimeout);
    }
    return MCAL_OK;
}

OBEXA_API CanCalResult canCalSetBaudrate(int32_t net, uint32_t bitrate)
{
    auto& port = vylanPort();
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (VYLAN_RESULT opened = port.open(net, 0, 2, 2, 0, 0, &handle); opened != VYLAN_SUCCESS) {
        return mapVylanResult(opened);
    }
    const VYLAN_RESULT set = port.setBaudrate(handle, bitrate);
    const VYLAN_RESULT closed = port.close(handle);
    // The temporary handle is closed whether or not the rate was set, and an error from
    // setBaudrate takes precedence over one from the close.
    return mapVylanResult(set != VYLAN_SUCCESS ? set : closed);
}

}  // extern "C"
