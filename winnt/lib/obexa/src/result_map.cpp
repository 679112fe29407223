/*
 * Translates VYLAN results into the library's codes with a single switch, which keeps no state and
 * can be called from any thread.
 */
#include "result_map.h"

namespace obexa {

CanCalResult mapVylanResult(VYLAN_RESULT code)
{
    switch (code) {
    case VYLAN_SUCCESS:
        return MCAL_OK;
    // These codes keep their number: one ending in hex 18 would come back as 24.
    case VYLAN_RX_TIMEOUT:
    case VYLAN_TX_TIMEOUT:
    case VYLAN_TX_ERROR:
    case VYLAN_CONTR_OFF_BUS:
    case VYLAN_CONTR_BUSY:
    case VYLAN_CONTR_WARN:
    case VYLAN_NO_ID_ENABLED:
    case VYLAN_ID_ALREADY_ENABLED:
    case VYLAN_ID_NOT_ENABLED:
    case VYLAN_INVALID_FIRMWARE:
    case VYLAN_MESSAGE_LOST:
    case VYLAN_INVALID_HARDWARE:
        // The library's codes for these are the VYLAN code's low byte.
        return static_cast<CanCalResult>(code & 0xFF);
    case VYLAN_INVALID_HANDLE:
        return MCAL_INVALID_HANDLE;
    case VYLAN_NET_NOT_FOUND:
        return MCAL_NET_NOT_FOUND;
    case VYLAN_INVALID_PARAMETER:
        return MCAL_PARA_ERROR;
    case VYLAN_OPERATION_ABORTED:
        return MCAL_OPERATION_ABORTED;
    case VYLAN_INSUFFICIENT_RESOURCES:
        return MCAL_NO_RESOURCES;
    // Every code not listed above, a Windows error for example, ends up here, and its original
    // value is lost to the caller.
    default:
        return MCAL_SYS_ERROR;
    }
}

}  // namespace obexa
