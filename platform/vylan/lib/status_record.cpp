/*
 * Builds the status request, converts the driver's answer into the caller's record, stamps the
 * library's version into interface information and renders event records as text. The functions
 * share no state and work only on their arguments and the library version constant.
 */
#include "status_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vylan {

orvekcan::StatusRecord requestStatusRecord()
{
    orvekcan::StatusRecord record{};
    record.selector = orvekcan::kStatusSelectorStatus;
    return record;
}

CAN_IF_STATUS toInterfaceStatus(const orvekcan::StatusRecord& record)
{
    CAN_IF_STATUS status{};
    status.hardware = record.hardware;
    status.firmware = record.firmware;
    status.driver = record.driver;
    status.dll = kLibraryVersion;
    status.boardstatus = record.boardStatus;
    // The size is that of the destination, so boardName must be at least as long; the last byte is
    // then overwritten to guarantee a terminated string.
    std::memcpy(status.boardid, record.boardName, sizeof status.boardid);
    status.boardid[sizeof status.boardid - 1] = '\0';
    status.features = record.features;
    return status;
}

void addLibraryInformation(CAN_IF_INFO& info)
{
    info.dll = kLibraryVersion;
    // Clears old caller bytes behind the text, so the whole field is predictable.
    std::memset(info.dll_build, 0, sizeof info.dll_build);
    // Version 0x4200 splits into 4, 2 and 0 and prints as 4.2.0.
    std::snprintf(info.dll_build, sizeof info.dll_build, "libvylan %d.%d.%d (%zu-bit)", kLibraryVersion >> 12,
                  (kLibraryVersion >> 8) & 0xF, kLibraryVersion & 0xFF, sizeof(void*) * 8);
}

int formatEvent(const CMSG& event, char* buffer, uint32_t size)
{
    static const char* const states[] = {"OK", "WARNING", "ERROR PASSIVE", "BUS OFF"};
    const uint32_t number = uint32_t(event.id) & 0xFF;
    // The top two bits of the byte give an index from 0 to 3, so it cannot leave the table: 0xC0
    // selects "BUS OFF".
    if (event.id == VYLAN_EV_CAN_ERROR)
        return std::snprintf(buffer, size, "CAN_ERROR: controller %s", states[event.data[1] >> 6]);
    if (event.id == VYLAN_EV_BAUD_CHANGE) {
        uint32_t baud = 0, rate = 0;
        std::memcpy(&baud, event.data, 4);
        std::memcpy(&rate, event.data + 4, 4);
        return std::snprintf(buffer, size, "BAUD_CHANGE: 0x%08X (%u bit/s)", baud, rate);
    }
    const unsigned length = std::min<unsigned>(event.len & VYLAN_LEN_DLC_MASK, 8);
    int written = std::snprintf(buffer, size, "EVENT 0x%02X:", number);
    // Stops as soon as the text fills the buffer; otherwise the unsigned remaining size would wrap
    // to a huge value.
    for (unsigned i = 0; i < length && written >= 0 && uint32_t(written) < size; ++i)
        written += std::snprintf(buffer + written, size - uint32_t(written), " %02X", event.data[i]);
    return written;
}

}  // namespace vylan
