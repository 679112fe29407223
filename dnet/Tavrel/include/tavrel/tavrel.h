#ifndef TAVREL_TAVREL_H
#define TAVREL_TAVREL_H

// Tavrel: one CAN net for a DeviceNet conformance-test host, reached through
// the VYLAN library. The host starts it with its record, gets accepted
// 11-bit frames through a 64-slot ring announced by thread messages, sends
// frames, screens identifiers, changes the bit rate and stops. A C
// interface: it compiles as C11 and as C++.

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>  // static_assert
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define TAVREL_API __attribute__((visibility("default")))

// Thread messages posted to the host thread (win::PostThreadMessage).
#define DNETTEST_MSG_STARTED 0x464u  // wParam 0, lParam the start record
#define DNETTEST_MSG_RX 0x467u  // wParam the driver id, lParam the ring

#pragma pack(push, 1)

// The host's start record.
typedef struct DNetTestStartRecord {
    uint32_t window;  // native id of the window that owns the dialog, or 0
    uint32_t threadId;  // host thread that receives the messages
    uint32_t driverId;  // names this configuration in the later calls
    uint32_t result;  // 1 success, 0 failure
    char errorText[100];
    uint8_t baudIndex;  // DeviceNet baud index 0 to 2
    uint8_t reserved[3];
    uint32_t timeWrapMs;  // written by the library
    uint32_t timeWrapUs;
} DNetTestStartRecord;
static_assert(sizeof(DNetTestStartRecord) == 128, "record layout");
static_assert(offsetof(DNetTestStartRecord, errorText) == 16 && offsetof(DNetTestStartRecord, baudIndex) == 116 &&
                  offsetof(DNetTestStartRecord, timeWrapMs) == 120 && offsetof(DNetTestStartRecord, timeWrapUs) == 124,
              "record layout");

// One received frame.
typedef struct DNetTestRxEntry {
    uint16_t id;
    uint8_t len;
    uint8_t data[8];
    uint32_t milliseconds;
    uint32_t microseconds;  // 0 to 999
} DNetTestRxEntry;
static_assert(sizeof(DNetTestRxEntry) == 19, "record layout");
static_assert(offsetof(DNetTestRxEntry, milliseconds) == 11 && offsetof(DNetTestRxEntry, microseconds) == 15,
              "record layout");

#pragma pack(pop)

// The ring shared with the host: the library writes entries and the write
// index, the host reads entries and advances the read index. Both indices
// are read with acquire and written with release ordering. It holds at most
// 63 entries.
typedef struct DNetTestRxRing {
    uint32_t writeIndex;
    uint32_t readIndex;
    uint32_t indexMask;  // 63
    uint32_t reserved;
    DNetTestRxEntry** entries;  // 64 pointers
} DNetTestRxRing;
static_assert(sizeof(DNetTestRxRing) == 24 && offsetof(DNetTestRxRing, entries) == 16, "record layout");

TAVREL_API int32_t DNetTest_StartDrv(DNetTestStartRecord* record);
TAVREL_API void DNetTest_StopDrv(uint32_t driverId);
TAVREL_API int32_t DNetTest_Produce(uint32_t lengthCode, uint32_t id, const uint8_t* data, uint32_t driverId);
TAVREL_API void DNetTest_SetScreen(uint32_t mask, uint32_t code, uint32_t driverId);
TAVREL_API int32_t DNetTest_ReConfig(uint32_t driverId, uint32_t baudIndex);

#ifdef __cplusplus
}
#endif

#endif  // TAVREL_TAVREL_H
