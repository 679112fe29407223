#pragma once

#include "vylan/vylan.h"

#include <cstddef>
#include <cstdint>

namespace vylan {

// The library's own version (major << 12 | minor << 8 | patch).
constexpr uint16_t kLibraryVersion = 0x4200;

// The driver's status record, in and out of its GET_STATUS request.
struct DriverStatusRecord {
    uint8_t callerBytes[4];
    uint32_t selector;       // 4: status
    uint16_t driver;
    uint16_t firmware;
    uint16_t hardware;
    uint16_t boardStatus;
    char boardName[14];
    uint16_t features;       // low 16 bits of the net's feature word
    uint8_t controllerType;
    uint8_t zero[5];
    uint8_t callerTail[2];
};
static_assert(sizeof(DriverStatusRecord) == 40);
static_assert(offsetof(DriverStatusRecord, selector) == 4 && offsetof(DriverStatusRecord, driver) == 8 &&
              offsetof(DriverStatusRecord, firmware) == 10 && offsetof(DriverStatusRecord, hardware) == 12 &&
              offsetof(DriverStatusRecord, boardStatus) == 14 && offsetof(DriverStatusRecord, boardName) == 16 &&
              offsetof(DriverStatusRecord, features) == 30 && offsetof(DriverStatusRecord, controllerType) == 32 &&
              offsetof(DriverStatusRecord, callerTail) == 38);

DriverStatusRecord requestStatusRecord();
CAN_IF_STATUS toInterfaceStatus(const DriverStatusRecord& record);

// The library's fields of the interface information, which the driver keeps
// as the caller wrote them: its version and its build text.
void addLibraryInformation(CAN_IF_INFO& info);

// A one-line text of an event record; the characters written as snprintf
// counts them.
int formatEvent(const CMSG& event, char* buffer, uint32_t size);

}  // namespace vylan
