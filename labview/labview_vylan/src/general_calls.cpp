// Time conversion, texts and the list of interfaces.

#include "serial_text.h"

#include "vibridge/vibridge.h"

#include <cstring>

using namespace vibridge;

extern "C" {

// Splits a tick count into whole seconds and a remainder, then takes each unit from the seconds
// with the larger units removed. With timestamp 90061500000 and frequency 1000000, whole is 90061
// and the results are 500000 microseconds, 1 second, 1 minute, 1 hour and 1 day. Days are not
// wrapped into any larger unit.
VYLAN_RESULT CanConvertTime(uint64_t timestamp, uint64_t frequency, uint32_t* microseconds, uint32_t* seconds,
                            uint32_t* minutes, uint32_t* hours, uint32_t* days)
{
    if (!microseconds || !seconds || !minutes || !hours || !days || frequency == 0)
        return VYLAN_INVALID_PARAMETER;
    const uint64_t whole = timestamp / frequency;
    // Widened so that frequencies above 18 GHz cannot overflow the product.
    *microseconds = static_cast<uint32_t>(static_cast<unsigned __int128>(timestamp % frequency) * 1000000 / frequency);
    *seconds = static_cast<uint32_t>(whole % 60);
    *minutes = static_cast<uint32_t>(whole % 3600 / 60);
    *hours = static_cast<uint32_t>(whole % 86400 / 3600);
    *days = static_cast<uint32_t>(whole / 86400);
    return VYLAN_SUCCESS;
}

// The fixed size of 256 is a promise made for the caller, so text must point to at least that many
// bytes.
VYLAN_RESULT CanError2String(VYLAN_RESULT code, char* text)
{
    return canFormatError(code, 1, text, 256);
}

VYLAN_RESULT VylanError2String(VYLAN_RESULT code, char* text) __attribute__((alias("CanError2String")));

VYLAN_RESULT VylanFormatFrame(const CMSG* frame, uint32_t errorCode, uint8_t* bits, uint8_t* stuffFlags, uint16_t* crc,
                              uint8_t* bitCount, uint8_t* positions)
{
    if (!bits || !stuffFlags || !crc || !bitCount || !positions)
        return VYLAN_INVALID_PARAMETER;
    // The fields are picked out of the layout by byte offset: 20, 20, 2, 1 and 18 bytes, 61 in
    // all. A change to FrameLayout has to be matched here. The caller's arrays are written only
    // after formatting succeeded.
    uint8_t layout[sizeof(FrameLayout)] = {};
    const VYLAN_RESULT result = canFormatFrame(frame, reinterpret_cast<FrameLayout*>(layout), errorCode);
    if (result != VYLAN_SUCCESS)
        return result;
    std::memcpy(bits, layout, 20);
    std::memcpy(stuffFlags, layout + 20, 20);
    std::memcpy(crc, layout + 40, 2);
    *bitCount = layout[42];
    std::memcpy(positions, layout + 43, 18);
    return VYLAN_SUCCESS;
}

VYLAN_RESULT CanInfo(int32_t* count, char* buffer)
{
    if (!count || !buffer)
        return VYLAN_INVALID_PARAMETER;
    *count = 0;
    const uint32_t entrySize = 64;
    std::memcpy(buffer, &entrySize, sizeof entrySize);
    // Text n, counted from 1, starts at byte 16 * n, behind the 16 bytes whose start holds the
    // entry size. Nets that do not open leave no gap, so an entry's position does not tell its net
    // number. If all 256 nets open, the last text starts at byte 4096.
    for (int32_t net = 0; net <= 255; ++net) {
        VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
        if (canOpen(net, 0, 1, 1, 0, 0, &handle) != VYLAN_SUCCESS)
            continue;
        ++*count;
        writeSerialText(handle, buffer + 16 * *count);
        canClose(handle);
    }
    return VYLAN_SUCCESS;
}

}  // extern "C"
