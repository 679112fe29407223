/*
 * Stands in for the VYLAN library by exporting its entry points over one shared state record. A
 * test fetches that record through stubState, sets what the library should answer or fail with,
 * and afterwards reads what the binding sent. Most calls simply succeed; canIoctl does the real
 * work, as it answers queries from the record and stores configurations and stops in it. Frame
 * layout is the exception and is passed on to the real library, so expected bits come from the
 * same place as in use.
 */
#include "stub_vylan.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace {

// What is not set here is zero, so no request fails until a test orders it. Unit 1 of two is the
// tool's own, and an 80 MHz clock makes 80 ticks a microsecond.
StubState state = [] {
    StubState initial{};
    initial.frequency = 80000000;
    initial.timestamp = 1000;
    initial.status.units_total = 2;
    initial.status.units_free = 1;
    initial.status.own_unit = 1;
    return initial;
}();

// Frames are laid out by the real library.
[[maybe_unused]] PFN_canFormatFrame realFormatFrame()
{
    // Loaded on the first call and never unloaded, so the returned function stays valid.
    // RTLD_LOCAL keeps the real library's symbols, which have the same names as those here, out of
    // the global scope.
    static void* module = dlopen("libvylan.so", RTLD_NOW | RTLD_LOCAL);
    return module ? reinterpret_cast<PFN_canFormatFrame>(dlsym(module, "canFormatFrame")) : nullptr;
}

}  // namespace

// Unmangled names and default visibility let the entries be looked up by name, even in a build
// that hides its symbols.
#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

// Hands out the live record and not a copy, so a test's changes act on the very next call. It
// stays in the build that leaves out all other entries.
STUB_EXPORT StubState* stubState(void)
{
    return &state;
}

#ifndef STUB_EMPTY
STUB_EXPORT VYLAN_RESULT canOpen(int32_t net, uint32_t, int32_t, int32_t, int32_t, int32_t, VYLAN_HANDLE* handle)
{
    if (net != STUB_NET)
        return VYLAN_NET_NOT_FOUND;
    *handle = STUB_HANDLE;
    return VYLAN_SUCCESS;
}
STUB_EXPORT VYLAN_RESULT canClose(VYLAN_HANDLE)
{
    ++state.closes;
    return VYLAN_SUCCESS;
}
STUB_EXPORT VYLAN_RESULT canGetBaudrate(VYLAN_HANDLE, uint32_t*)
{
    return VYLAN_SUCCESS;
}
STUB_EXPORT VYLAN_RESULT canSetBaudrate(VYLAN_HANDLE, uint32_t baud)
{
    state.baud = baud;
    return VYLAN_SUCCESS;
}
STUB_EXPORT VYLAN_RESULT canIdAdd(VYLAN_HANDLE, int32_t)
{
    return VYLAN_SUCCESS;
}
STUB_EXPORT VYLAN_RESULT canIdDelete(VYLAN_HANDLE, int32_t)
{
    return VYLAN_SUCCESS;
}
STUB_EXPORT VYLAN_RESULT canIdRegionAdd(VYLAN_HANDLE, int32_t, int32_t*)
{
    return VYLAN_SUCCESS;
}
STUB_EXPORT VYLAN_RESULT canIdRegionDelete(VYLAN_HANDLE, int32_t, int32_t*)
{
    return VYLAN_SUCCESS;
}
STUB_EXPORT VYLAN_RESULT canTake(VYLAN_HANDLE, CMSG*, int32_t* count)
{
    *count = 0;
    return VYLAN_SUCCESS;
}
STUB_EXPORT VYLAN_RESULT canTakeT(VYLAN_HANDLE, CMSG_T* records, int32_t* count)
{
    // On entry count is the room in the caller's array, on return the number of records copied.
    // The queue is emptied either way, so events that did not fit are dropped.
    const int32_t taken = state.eventCount < *count ? state.eventCount : *count;
    std::memcpy(records, state.events, sizeof(CMSG_T) * size_t(taken));
    state.eventCount = 0;
    *count = taken;
    return VYLAN_SUCCESS;
}
STUB_EXPORT VYLAN_RESULT canRead(VYLAN_HANDLE, CMSG*, int32_t* count, void*)
{
    *count = 0;
    return VYLAN_RX_TIMEOUT;
}
STUB_EXPORT VYLAN_RESULT canReadT(VYLAN_HANDLE, CMSG_T*, int32_t* count, void*)
{
    *count = 0;
    return VYLAN_RX_TIMEOUT;
}
STUB_EXPORT VYLAN_RESULT canWrite(VYLAN_HANDLE, const CMSG*, int32_t*, void*)
{
    return VYLAN_SUCCESS;
}
STUB_EXPORT VYLAN_RESULT canWriteT(VYLAN_HANDLE, const CMSG_T*, int32_t*, void*)
{
    return VYLAN_SUCCESS;
}
#ifndef STUB_NO_SEND
STUB_EXPORT VYLAN_RESULT canSend(VYLAN_HANDLE, const CMSG*, int32_t*)
{
    return VYLAN_SUCCESS;
}
#endif
STUB_EXPORT VYLAN_RESULT canSendT(VYLAN_HANDLE, const CMSG_T*, int32_t*)
{
    return VYLAN_SUCCESS;
}
STUB_EXPORT VYLAN_RESULT canStatus(VYLAN_HANDLE, CAN_IF_STATUS* status)
{
    *status = CAN_IF_STATUS{};
    std::strcpy(status->boardid, "STUB BOARD");
    return VYLAN_SUCCESS;
}
STUB_EXPORT VYLAN_RESULT canIoctl(VYLAN_HANDLE, uint32_t code, void* argument)
{
    // Noted before the failure check, so a request that was ordered to fail still shows as the
    // last one.
    state.lastIoctl = code;
    // The bound keeps larger codes out of the 64-entry table. Returning here skips the switch, so
    // a failed configure is neither counted nor stored.
    if (code < 64 && state.failIoctl[code])
        return state.failIoctl[code];
    switch (code) {
    case VYLAN_IOCTL_GET_SERIAL:
        *static_cast<uint32_t*>(argument) = 0x12345678;
        break;
    case VYLAN_IOCTL_GET_TIMESTAMP_FREQ:
        *static_cast<uint64_t*>(argument) = state.frequency;
        break;
    case VYLAN_IOCTL_GET_TIMESTAMP:
        *static_cast<uint64_t*>(argument) = state.timestamp;
        break;
    case VYLAN_IOCTL_GET_CTRL_STATUS:
        *static_cast<CAN_CTRL_STATE*>(argument) = CAN_CTRL_STATE{3, 24, 0, 0};
        break;
    case VYLAN_IOCTL_GET_BITRATE_DETAILS: {
        BitrateDetails details{};
        details.baud = state.baud;
        details.rate = 500000;
        *static_cast<BitrateDetails*>(argument) = details;
        break;
    }
    case TVX_CREATE:
        // Tells the caller its unit number; the configurations sent later carry it.
        static_cast<EIU_CONFIG*>(argument)->unit = state.status.own_unit;
        break;
    case TVX_STATUS:
        *static_cast<EIU_STATUS*>(argument) = state.status;
        break;
    case TVX_CONFIGURE:
        // The whole record is copied, so a test can still compare it after the caller's own is
        // gone.
        state.lastConfig = *static_cast<const EIU_CONFIG*>(argument);
        ++state.configures;
        break;
    case TVX_STOP:
        ++state.stops;
        break;
    // Other codes, such as start and trigger now, succeed and leave only their code in lastIoctl.
    default:
        break;
    }
    return VYLAN_SUCCESS;
}
#ifndef STUB_NO_ERROR_NAMES
STUB_EXPORT VYLAN_RESULT canFormatError(VYLAN_RESULT, uint32_t, char* buffer, uint32_t size)
{
    // With the flag set the caller's buffer is not touched at all.
    if (!state.formatErrorEmpty)
        std::snprintf(buffer, size, "STUB_NAME");
    return state.formatErrorResult;
}
#endif
#ifndef STUB_NO_FORMAT
STUB_EXPORT VYLAN_RESULT canFormatEvent(const CMSG*, char*, uint32_t)
{
    return VYLAN_SUCCESS;
}
STUB_EXPORT VYLAN_RESULT canFormatFrame(const CMSG* msg, FrameLayout* layout, uint32_t code)
{
    const PFN_canFormatFrame format = realFormatFrame();
    return format ? format(msg, layout, code) : VYLAN_NOT_IMPLEMENTED;
}
#endif
#endif
