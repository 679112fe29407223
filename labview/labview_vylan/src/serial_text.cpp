/*
 * Formats a board's serial number: the top two 4-bit groups become letters A to P, the low 24 bits
 * a decimal number, so 0x12000123 gives "BC000291".
 */
#include "serial_text.h"

#include "vibridge/vibridge.h"

#include <cstdio>

namespace vibridge {

void writeSerialText(VYLAN_HANDLE handle, char* text)
{
    uint32_t serial = 0;
    if (canIoctl(handle, VYLAN_IOCTL_GET_SERIAL, &serial) != VYLAN_SUCCESS || serial == 0) {
        std::snprintf(text, VIBRIDGE_SERIAL_TEXT_SIZE, "n/a");
        return;
    }
    std::snprintf(text, VIBRIDGE_SERIAL_TEXT_SIZE, "%c%c%06ld", 'A' + static_cast<int>(serial >> 28),
                  'A' + static_cast<int>((serial >> 24) & 0xF), static_cast<long>(serial & 0xFFFFFF));
}

}  // namespace vibridge
