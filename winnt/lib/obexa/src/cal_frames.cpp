// Frame calls on a CAL handle: one frame per call on the handle's tx or rx
// identifier.

#include "cal_io.h"
#include "result_map.h"
#include "vylan_port.h"

using obexa::findCal;
using obexa::mapVylanResult;
using obexa::vylanPort;

namespace {

// True when a data frame of length len would read bytes through a null pointer.
bool dataMissing(const uint8_t* data, int32_t len)
{
    // Null data with a len of 0 or less is accepted, because loadFrame then copies nothing.
    return data == nullptr && len > 0;
}

// As dataMissing, but a remote request (0x10 in len) reads no data.
bool requestDataMissing(const uint8_t* data, int32_t len)
{
    // With 0x10 set, queueFrame sends the rx frame and does not touch data. So len 0x14 with null
    // data passes, while len 4 with null data is refused.
    return !(len & VYLAN_LEN_RTR) && dataMissing(data, len);
}

}  // namespace

extern "C" {

OBEXA_API CanCalResult canCalSend(CanCalHandle h, const uint8_t* data, int32_t len)
{
    // The shared_ptr keeps the record alive until this call returns, even if another thread closes
    // h meanwhile.
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (requestDataMissing(data, len)) {
        return MCAL_PARA_ERROR;
    }
    return obexa::queueFrame(*ctx, data, len);
}

OBEXA_API CanCalResult canCalWrite(CanCalHandle h, const uint8_t* data, int32_t len)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    // Null data is refused even for a len with 0x10, because writeFrame has no remote-request
    // branch: loadFrame would clamp 0x10 to 8 and copy 8 bytes.
    if (dataMissing(data, len)) {
        return MCAL_PARA_ERROR;
    }
    return obexa::writeFrame(*ctx, data, len);
}

OBEXA_API CanCalResult canCalUpdate(CanCalHandle h, const uint8_t* data, int32_t len)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (!ctx->hasTxId() || dataMissing(data, len)) {
        return MCAL_PARA_ERROR;
    }
    // The new data stay in txFrame in either case. A handle without both automatic-answer flags
    // gets MCAL_OK with no VYLAN call; only with both is the frame passed on to the library.
    obexa::loadFrame(ctx->txFrame, data, len);
    if (!ctx->hasFlags(CANCAL_FLAG_RTR_AUTO_ANSWER | CANCAL_FLAG_RTR_SERVER)) {
        return MCAL_OK;
    }
    return mapVylanResult(vylanPort().ioctl(ctx->vylan, VYLAN_IOCTL_AUTOANSWER_UPDATE, &ctx->txFrame));
}

OBEXA_API CanCalResult canCalSendRTR(CanCalHandle h)
{
    // The request goes out on the rx identifier, so queueFrame returns MCAL_PARA_ERROR unless the
    // handle has one and was opened with CANCAL_FLAG_RTR_CLIENT. The bare 0x10 carries length code
    // 0.
    return canCalSend(h, nullptr, VYLAN_LEN_RTR);
}

OBEXA_API CanCalResult canCalWaitRTR(CanCalHandle h)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (!ctx->hasAnyFlag(CANCAL_FLAG_RTR_SERVER)) {
        return MCAL_PARA_ERROR;
    }
    int32_t count = 1;
    // The request is received into txFrame, so the frame held in rxFrame for the SDO calls stays
    // as it was.
    return mapVylanResult(vylanPort().read(ctx->vylan, &ctx->txFrame, &count));
}

OBEXA_API CanCalResult canCalTake(CanCalHandle h, uint8_t* data, int32_t* len)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (!ctx->hasRxId() || data == nullptr || len == nullptr) {
        return MCAL_PARA_ERROR;
    }
    int32_t count = 1;
    const VYLAN_RESULT taken = vylanPort().take(ctx->vylan, &ctx->rxFrame, &count);
    // Also after "nothing queued" the caller gets the frame held before.
    obexa::unloadFrame(ctx->rxFrame, data, len);
    // An empty queue can come back as success with a count of 0. Without this test the caller
    // would take the frame held before for a new one.
    if (taken == VYLAN_SUCCESS && count == 0) {
        return MCAL_NO_FRAME;
    }
    return mapVylanResult(taken);
}

OBEXA_API CanCalResult canCalRead(CanCalHandle h, uint8_t* data, int32_t* len)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (!ctx->hasRxId() || data == nullptr || len == nullptr) {
        return MCAL_PARA_ERROR;
    }
    const CanCalResult read = obexa::readFrame(*ctx);
    if (read == MCAL_OK) {
        obexa::unloadFrame(ctx->rxFrame, data, len);
    }
    return read;
}

OBEXA_API CanCalResult canCalReadRem(CanCalHandle h, uint8_t* data, int32_t* len)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (!ctx->hasAnyFlag(CANCAL_FLAG_RTR_CLIENT) || !ctx->hasRxId() || data == nullptr || len == nullptr) {
        return MCAL_PARA_ERROR;
    }
    // A frame already waiting is stale: the answer must be to this request.
    int32_t count = 1;
    vylanPort().take(ctx->vylan, &ctx->rxFrame, &count);
    // The caller's *len is read as input before the answer overwrites it: 4 becomes 0x14, a
    // request for 4 bytes. Without CANCAL_FLAG_RTR_CALLER_LENGTH the length code is 0.
    const int32_t requested =
        ctx->hasFlags(CANCAL_FLAG_RTR_CLIENT | CANCAL_FLAG_RTR_CALLER_LENGTH) ? *len | VYLAN_LEN_RTR : VYLAN_LEN_RTR;
    if (CanCalResult sent = obexa::queueFrame(*ctx, nullptr, requested); sent != MCAL_OK) {
        return sent;
    }
    const CanCalResult read = obexa::readFrame(*ctx);
    if (read == MCAL_OK) {
        obexa::unloadFrame(ctx->rxFrame, data, len);
    }
    return read;
}

OBEXA_API CanCalResult canCalWriteRead(CanCalHandle h, const uint8_t* data, int32_t len, uint8_t* reply,
                                       int32_t* replyLen)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (requestDataMissing(data, len) || reply == nullptr || replyLen == nullptr) {
        return MCAL_PARA_ERROR;
    }
    const CanCalResult answered = obexa::writeRead(*ctx, data, len);
    if (answered == MCAL_OK) {
        obexa::unloadFrame(ctx->rxFrame, reply, replyLen);
    }
    return answered;
}

OBEXA_API CanCalResult canCalAbort(CanCalHandle h)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    // Both directions are cancelled because the record does not tell which one another thread is
    // blocked in. The results are dropped, so an open handle gets MCAL_OK even when nothing was
    // waiting.
    vylanPort().ioctl(ctx->vylan, VYLAN_IOCTL_ABORT_RX, nullptr);
    vylanPort().ioctl(ctx->vylan, VYLAN_IOCTL_ABORT_TX, nullptr);
    return MCAL_OK;
}

}  // extern "C"
