/*
 * Fills the engine's table of entry points with the linked library's functions, and opens a
 * receiver that sees what the engine sends.
 */
#include "linked_send_entry_points.h"

sendengine::SendEntryPoints linkedSendEntryPoints()
{
    sendengine::SendEntryPoints e;
    e.canOpen = canOpen;
    e.canClose = canClose;
    e.canSend = canSend;
    e.canWrite = canWrite;
    e.canRead = canRead;
    e.canIoctl = canIoctl;
    e.canWriteX = canWriteX;
    e.canSendX = canSendX;
    e.canSendT = canSendT;
    e.canIdRegionAdd = canIdRegionAdd;
    e.canIdRegionDelete = canIdRegionDelete;
    return e;
}

VYLAN_RESULT openStandardIdReceiver(std::int32_t net, std::int32_t readTimeoutMs, VYLAN_HANDLE& handle)
{
    VYLAN_RESULT result = canOpen(net, 0, 1, 16384, 0, readTimeoutMs, &handle);
    if (result != VYLAN_SUCCESS)
        return result;
    result = canSetBaudrate(handle, VYLAN_BAUD_NUMERIC | 1000000);
    // Stops at the first identifier that fails. The handle then stays open, and closing it is up
    // to the caller.
    for (std::int32_t id = 0; id < 0x800 && result == VYLAN_SUCCESS; ++id)
        result = canIdAdd(handle, id);
    return result;
}
