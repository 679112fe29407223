#include "result_map.h"

namespace vylan {
namespace {

struct StatusResult {
    uint32_t status;
    VYLAN_RESULT result;
};

// The one table from driver status values to VYLAN results.
constexpr StatusResult kStatusResults[] = {
    {0x00000000, VYLAN_SUCCESS},  // STATUS_SUCCESS
    {0x00000103, VYLAN_IO_PENDING},  // STATUS_PENDING
    {0xC0000001, VYLAN_INVALID_DRIVER},  // STATUS_UNSUCCESSFUL
    {0xC0000002, VYLAN_NOT_IMPLEMENTED},  // STATUS_NOT_IMPLEMENTED
    {0xC0000008, VYLAN_INVALID_HANDLE},  // STATUS_INVALID_HANDLE
    {0xC000000D, VYLAN_INVALID_PARAMETER},  // STATUS_INVALID_PARAMETER
    {0xC000000E, VYLAN_NET_NOT_FOUND},  // STATUS_NO_SUCH_DEVICE
    {0xC0000010, VYLAN_NOT_IMPLEMENTED},  // STATUS_INVALID_DEVICE_REQUEST
    {0xC0000017, VYLAN_INSUFFICIENT_RESOURCES},  // STATUS_NO_MEMORY
    {0xC0000023, VYLAN_INVALID_PARAMETER},  // STATUS_BUFFER_TOO_SMALL
    {0xC000009A, VYLAN_INSUFFICIENT_RESOURCES},  // STATUS_INSUFFICIENT_RESOURCES
    {0xC00000BB, VYLAN_NOT_SUPPORTED},  // STATUS_NOT_SUPPORTED
    {0xC0000120, VYLAN_OPERATION_ABORTED},  // STATUS_CANCELLED
    {0xC000022D, VYLAN_CONTR_BUSY},  // STATUS_RETRY (bit-rate change in progress)
    {0xC00002B6, VYLAN_WRONG_DEVICE_STATE},  // STATUS_DEVICE_REMOVED
};

constexpr uint32_t kCancelled = 0xC0000120;

}  // namespace

VYLAN_RESULT resultFromStatus(uint32_t status, bool handleClosing)
{
    if (handleClosing && (status == kCancelled || status == 0xC0000008))
        return VYLAN_HANDLE_FORCED_CLOSE;
    if ((status & 0xF0000000) == 0xE0000000)
        return status;
    for (const auto& entry : kStatusResults)
        if (entry.status == status)
            return entry.result;
    // Success and warning values carry no failure; an unknown error value
    // is still an error.
    return (status & 0x80000000) ? status : VYLAN_SUCCESS;
}

}  // namespace vylan
