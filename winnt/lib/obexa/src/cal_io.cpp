/*
 * Turns frame moves on a CAL handle into VYLAN calls and maps their results to CanCalResult codes.
 * Outgoing data are loaded into the handle's txFrame and received frames end up in rxFrame, so
 * both are shared state that a later move overwrites; callers copy rxFrame out with unloadFrame
 * before the next one. Data pointers are used as given, so callers check them first.
 */
#include "cal_io.h"

#include "result_map.h"
#include "vylan_port.h"

#include <algorithm>
#include <cstring>

namespace obexa {

void loadFrame(CMSG& frame, const uint8_t* data, int32_t len)
{
    frame.len = static_cast<uint8_t>(len);
    // The length byte and the copy count can differ: len 0x10 stores 0x10 but copies 8 bytes. With
    // fewer than 8, the remaining bytes of the frame keep their earlier values.
    const int32_t count = std::clamp(len, 0, 8);
    if (count > 0) {
        std::memcpy(frame.data, data, static_cast<size_t>(count));
    }
}

void unloadFrame(const CMSG& frame, uint8_t* data, int32_t* len)
{
    std::memcpy(data, frame.data, sizeof frame.data);
    *len = frame.len & (VYLAN_LEN_DLC_MASK | VYLAN_LEN_RTR);
}

CanCalResult queueFrame(CanCalContext& ctx, const uint8_t* data, int32_t len)
{
    int32_t count = 1;
    if (len & VYLAN_LEN_RTR) {
        if (!ctx.hasRxId() || !ctx.hasAnyFlag(CANCAL_FLAG_RTR_CLIENT)) {
            return MCAL_PARA_ERROR;
        }
        // The rx frame already carries the identifier to request. Its length is overwritten here,
        // while its data bytes stay.
        ctx.rxFrame.len = static_cast<uint8_t>((len & VYLAN_LEN_DLC_MASK) | VYLAN_LEN_RTR);
        return mapVylanResult(vylanPort().send(ctx.vylan, &ctx.rxFrame, &count));
    }
    if (!ctx.hasTxId()) {
        return MCAL_PARA_ERROR;
    }
    loadFrame(ctx.txFrame, data, len);
    return mapVylanResult(vylanPort().send(ctx.vylan, &ctx.txFrame, &count));
}

CanCalResult writeFrame(CanCalContext& ctx, const uint8_t* data, int32_t len)
{
    if (!ctx.hasTxId()) {
        return MCAL_PARA_ERROR;
    }
    loadFrame(ctx.txFrame, data, len);
    int32_t count = 1;
    return mapVylanResult(vylanPort().write(ctx.vylan, &ctx.txFrame, &count));
}

CanCalResult readFrame(CanCalContext& ctx)
{
    if (!ctx.hasRxId()) {
        return MCAL_PARA_ERROR;
    }
    int32_t count = 1;
    return mapVylanResult(vylanPort().read(ctx.vylan, &ctx.rxFrame, &count));
}

CanCalResult queueFrames(CanCalContext& ctx, const CMSG* frames, int32_t count)
{
    return mapVylanResult(vylanPort().send(ctx.vylan, frames, &count));
}

CanCalResult readFrames(CanCalContext& ctx, CMSG* frames, int32_t& count)
{
    if (!ctx.hasRxId()) {
        return MCAL_PARA_ERROR;
    }
    const CanCalResult read = mapVylanResult(vylanPort().read(ctx.vylan, frames, &count));
    if (read == MCAL_OK && count > 0) {
        ctx.rxFrame = frames[count - 1];
    }
    return read;
}

CanCalResult writeRead(CanCalContext& ctx, const uint8_t* data, int32_t len)
{
    if (!ctx.hasTxId() || !ctx.hasRxId()) {
        return MCAL_PARA_ERROR;
    }
    // An answer left over from an earlier exchange must not pass for this one.
    vylanPort().ioctl(ctx.vylan, VYLAN_IOCTL_FLUSH_RX_FIFO, nullptr);
    // The flush has to come before this send; done afterwards, it could discard the answer itself.
    if (CanCalResult sent = queueFrame(ctx, data, len); sent != MCAL_OK) {
        return sent;
    }
    return readFrame(ctx);
}

}  // namespace obexa
