// Handle state, data hooks, helpers and the unsupported entries.

#include "cal_context.h"

#include <cstring>

using obexa::findCal;

namespace {

// One hook per handle: a second hook must not silently replace the first.
template <typename Fn>
CanCalResult installHook(Fn& slot, void*& slotUser, Fn fn, void* user)
{
    // A filled slot must first be emptied by installing null, which succeeds at any time and also
    // replaces the user pointer.
    if (slot != nullptr && fn != nullptr) {
        return MCAL_PARA_ERROR;
    }
    slot = fn;
    slotUser = user;
    return MCAL_OK;
}

// Seven characters and the terminating zero fill the array exactly, so copying its full size
// yields a terminated string.
constexpr char kVersionText[8] = "CAN CAL";

}  // namespace

extern "C" {

OBEXA_API CanCalResult canCalGetByteCount(CanCalHandle h, int32_t* count)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    if (count == nullptr) {
        return MCAL_PARA_ERROR;
    }
    *count = ctx->byteCount;
    return MCAL_OK;
}

OBEXA_API CanCalResult canCalInstallProviderHandler(CanCalHandle h, CanCalProviderFn fn, void* user)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    return installHook(ctx->provider, ctx->providerUser, fn, user);
}

OBEXA_API CanCalResult canCalInstallDataProvider(CanCalHandle h, CanCalProviderFn fn, void* user)
{
    // Both install calls share one provider slot, so a hook set through one blocks a second hook
    // through the other.
    return canCalInstallProviderHandler(h, fn, user);
}

OBEXA_API CanCalResult canCalInstallConsumerHandler(CanCalHandle h, CanCalConsumerFn fn, void* user)
{
    auto ctx = findCal(h);
    if (!ctx) {
        return MCAL_INVALID_HANDLE;
    }
    return installHook(ctx->consumer, ctx->consumerUser, fn, user);
}

OBEXA_API void canCalCopy(const void* src, void* dst, const int32_t* lengths)
{
    auto from = static_cast<const uint8_t*>(src);
    auto to = static_cast<uint8_t*>(dst);
    // Both pointers advance only by the positive counts, so the runs lie back to back. With counts
    // 2, -1, 3, 0, two bytes and then the next three are copied, five in a row; the -1 moves
    // neither pointer. A null list copies nothing.
    for (; lengths != nullptr && *lengths != 0; ++lengths) {
        if (*lengths > 0) {
            std::memcpy(to, from, static_cast<size_t>(*lengths));
            from += *lengths;
            to += *lengths;
        }
    }
}

OBEXA_API CanCalResult canCalGetVersion(uint16_t* version, char* text)
{
    if (version == nullptr) {
        return MCAL_PARA_ERROR;
    }
    *version = CANCAL_VERSION;
    // The text is optional; a caller who wants it must provide room for 8 bytes.
    if (text != nullptr) {
        std::memcpy(text, kVersionText, sizeof kVersionText);
    }
    return MCAL_OK;
}

// The variable argument list lets callers pass whatever they like after the first pointer; no
// argument is read.
OBEXA_API CanCalResult canCalFileDownload(const void*, ...)
{
    return MCAL_NOT_SUPPORTED;
}
OBEXA_API CanCalResult canCalFileUpload(const void*, ...)
{
    return MCAL_NOT_SUPPORTED;
}
OBEXA_API CanCalResult canCalGetError(const void*, ...)
{
    return MCAL_NOT_SUPPORTED;
}
OBEXA_API CanCalResult canCalInstallUserHandler(const void*, ...)
{
    return MCAL_NOT_SUPPORTED;
}
OBEXA_API CanCalResult canCalMultiWrite(const void*, ...)
{
    return MCAL_NOT_SUPPORTED;
}

}  // extern "C"
