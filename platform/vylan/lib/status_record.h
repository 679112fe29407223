#pragma once

#include "vylan/orvekcan_ioctl.h"
#include "vylan/vylan.h"

#include <cstddef>
#include <cstdint>

namespace vylan {

// The library's own version (major << 12 | minor << 8 | patch).
constexpr uint16_t kLibraryVersion = 0x4200;

// The status request as the library sends it, and its answer for callers.
orvekcan::StatusRecord requestStatusRecord();
CAN_IF_STATUS toInterfaceStatus(const orvekcan::StatusRecord& record);

// The library's fields of the interface information, which the driver keeps
// as the caller wrote them: its version and its build text.
void addLibraryInformation(CAN_IF_INFO& info);

// A one-line text of an event record; the characters written as snprintf
// counts them.
int formatEvent(const CMSG& event, char* buffer, uint32_t size);

}  // namespace vylan
