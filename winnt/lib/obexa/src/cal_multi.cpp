// Multi-identifier handles: frames of any number of identifiers, and the
// controller's error events, received one at a time on one VYLAN handle.

#include "cal_io.h"
#include "multi_context.h"
#include "result_map.h"
#include "vylan_port.h"

#include <new>

using obexa::mapVylanResult;
using obexa::vylanPort;

namespace {

constexpr uint32_t kModeDataFrames = VYLAN_MODE_NO_RTR;
constexpr int32_t kNoQueue = -1;
// Bits of an error event's data byte 1.
constexpr uint8_t kBusOff = 0x80;
constexpr uint8_t kWarningLevel = 0x40;

std::shared_ptr<CanCalMultiContext> findMulti(CanCalMultiHandle hm)
{
    return obexa::findOpen<CanCalMultiContext>(hm);
}

// Bus off is tested before the warning bit, so data byte 1 of 0xC0, with both bits set, gives
// MCAL_CAN_CONTR_OFF_BUS. With neither bit set the event is reported as plain
// MCAL_CAN_ERROR_EVENT.
CanCalResult controllerState(const CMSG& event)
{
    if (event.data[1] & kBusOff) {
        return MCAL_CAN_CONTR_OFF_BUS;
    }
    if (event.data[1] & kWarningLevel) {
        return MCAL_CAN_CONTR_WARN;
    }
    return MCAL_CAN_ERROR_EVENT;
}

}  // namespace

extern "C" {

// Returns null on every failure and undoes the steps already taken. The handle is the raw address
// of the record; the shared_ptr in the table is what keeps the record alive after ctx goes out of
// scope here.
OBEXA_API CanCalMultiHandle canCalMultiOpen(int32_t net, uint32_t flags, int32_t rxQueue, int32_t rxTimeout)
{
    std::shared_ptr<CanCalMultiContext> ctx;
    try {
        ctx = std::make_shared<CanCalMultiContext>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    ctx->flags = flags;
    if (vylanPort().open(net, kModeDataFrames, kNoQueue, rxQueue, 0, rxTimeout, &ctx->vylan) != VYLAN_SUCCESS) {
        return nullptr;
    }
    // The record must be in the table before the next step, because canCalMultiAdd looks the
    // handle up there.
    if (!obexa::openHandles().add(ctx)) {
        vylanPort().close(ctx->vylan);
        return nullptr;
    }
    // Going through canCalMultiAdd also raises count to 1, and canCalMultiClose relies on the
    // event identifier being counted.
    if ((flags & CANCAL_MULTI_FLAG_ERROR_EVENTS) && canCalMultiAdd(ctx.get(), VYLAN_EV_CAN_ERROR) != MCAL_OK) {
        obexa::removeOpen<CanCalMultiContext>(ctx.get());
        vylanPort().close(ctx->vylan);
        return nullptr;
    }
    return ctx.get();
}

// count moves only when VYLAN accepts the identifier, so a refused duplicate leaves it unchanged.
OBEXA_API CanCalResult canCalMultiAdd(CanCalMultiHandle hm, int32_t id)
{
    auto ctx = findMulti(hm);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (id < 0) {
        return MCAL_PARA_ERROR;
    }
    const VYLAN_RESULT added = vylanPort().idAdd(ctx->vylan, id);
    if (added == VYLAN_SUCCESS) {
        ++ctx->count;
    }
    return mapVylanResult(added);
}

OBEXA_API CanCalResult canCalMultiDelete(CanCalMultiHandle hm, int32_t id)
{
    auto ctx = findMulti(hm);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    // A count of 0 is refused here, so the unsigned counter cannot wrap below zero on the
    // decrement.
    if (id < 0 || ctx->count == 0) {
        return MCAL_PARA_ERROR;
    }
    const VYLAN_RESULT deleted = vylanPort().idDelete(ctx->vylan, id);
    if (deleted == VYLAN_SUCCESS) {
        --ctx->count;
    }
    return mapVylanResult(deleted);
}

OBEXA_API CanCalResult canCalMultiClose(CanCalMultiHandle hm)
{
    auto ctx = findMulti(hm);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    // The caller deletes its identifiers first; until then the handle stays
    // usable, its error events included.
    const bool events = ctx->flags & CANCAL_MULTI_FLAG_ERROR_EVENTS;
    // The event identifier is the library's own and may remain: with the flag set, a count of 1
    // passes and 2 is refused; without it only 0 passes.
    if (ctx->count > (events ? 1u : 0u)) {
        return MCAL_SYS_ERROR;
    }
    if (events) {
        // This has to come before removeOpen, since canCalMultiDelete finds the context through
        // the table. If it fails, the handle is still open and the close can be tried again.
        if (CanCalResult deleted = canCalMultiDelete(hm, VYLAN_EV_CAN_ERROR); deleted != MCAL_OK) {
            return deleted;
        }
        ctx->flags &= ~uint32_t(CANCAL_MULTI_FLAG_ERROR_EVENTS);
    }
    // Removal decides between competing closes: only the call that takes the record out of the
    // table goes on to close the VYLAN handle.
    if (!obexa::removeOpen<CanCalMultiContext>(hm)) {
        return MCAL_INVALID_HANDLE;  // closed by another thread meanwhile
    }
    const VYLAN_RESULT closed = vylanPort().close(ctx->vylan);
    ctx->magic = 0;
    return mapVylanResult(closed);
}

OBEXA_API CanCalResult canCalMultiRead(CanCalMultiHandle hm, int32_t* id, int32_t* len, uint8_t* data)
{
    auto ctx = findMulti(hm);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (id == nullptr || len == nullptr || data == nullptr) {
        return MCAL_PARA_ERROR;
    }
    int32_t count = 1;
    if (VYLAN_RESULT read = vylanPort().read(ctx->vylan, &ctx->frame, &count); read != VYLAN_SUCCESS) {
        return mapVylanResult(read);
    }
    // An event is reported through the result code alone; id, len and data are left unwritten.
    if (ctx->frame.id & VYLAN_EV_BASE) {
        return controllerState(ctx->frame);
    }
    obexa::unloadFrame(ctx->frame, data, len);
    *id = ctx->frame.id;
    return MCAL_OK;
}

}  // extern "C"
