#ifndef VIBRIDGE_VIBRIDGE_H
#define VIBRIDGE_VIBRIDGE_H

// libvibridge: CAN access for LabVIEW programs through the VYLAN library.
// Projects (a project file's objects and signals of one net, kept up to date
// by a receive thread), general calls and pass-through calls. A slot below
// 255 names the open project of that net; a handle argument below 255 is a
// slot and stands for its project's pass-through handle. A C interface: it
// compiles as C11 and as C++.

#include "vylan/vylan.h"

#include <stdint.h>

#define VIBRIDGE_API __attribute__((visibility("default")))

// Bytes that CanInfo may write into its buffer.
#define VIBRIDGE_INFO_BUFFER_SIZE 4112
// Bytes of a serial text, terminator included.
#define VIBRIDGE_SERIAL_TEXT_SIZE 16

#ifdef __cplusplus
extern "C" {
#endif

// Projects. `net` and `baud` are the file's when the caller passes -1.
VIBRIDGE_API VYLAN_RESULT CanProjectOpen(const char* path, int32_t* net, uint32_t* baud, uint64_t* frequency,
                                         int32_t* objectCount, int32_t* signalCount, int32_t* slot);
VIBRIDGE_API VYLAN_RESULT CanProjectClose(int32_t slot);

VIBRIDGE_API VYLAN_RESULT CanSignalUpdate(int32_t slot, const char* name, uint64_t value);
VIBRIDGE_API VYLAN_RESULT CanSignalPoll(int32_t slot, const char* name, uint64_t* value, int32_t* errorFlag,
                                        uint64_t* timestamp);
VIBRIDGE_API VYLAN_RESULT CanSignalTrigger(int32_t slot, const char* name);
VIBRIDGE_API VYLAN_RESULT CanTxObjectUpdate(int32_t slot, uint32_t id, uint32_t len, uint64_t data);
VIBRIDGE_API VYLAN_RESULT CanObjectSend(int32_t slot, uint32_t id, uint32_t len, uint64_t data);
VIBRIDGE_API VYLAN_RESULT CanObjectTrigger(int32_t slot, uint32_t id);
// `data` receives 8 bytes.
VIBRIDGE_API VYLAN_RESULT CanObjectPoll(int32_t slot, uint32_t id, uint32_t* len, uint8_t* data, int32_t* errorFlag,
                                        uint64_t* timestamp);
VIBRIDGE_API VYLAN_RESULT CanTimeGet(int32_t slot, uint64_t* timestamp, int32_t* errorFlag);
// `boardId` receives up to 14 characters, terminated only when shorter;
// `serial` receives VIBRIDGE_SERIAL_TEXT_SIZE bytes at most.
VIBRIDGE_API VYLAN_RESULT CanStatus(int32_t slot, uint16_t* hardware, uint16_t* firmware, uint16_t* driver,
                                    uint16_t* library, uint32_t* boardStatus, char* boardId, char* serial,
                                    uint16_t* features, uint64_t* timestamp, uint8_t* controllerStatus,
                                    uint8_t* receiveErrors, uint8_t* transmitErrors, uint8_t* controllerType);

// General calls.
VIBRIDGE_API VYLAN_RESULT CanConvertTime(uint64_t timestamp, uint64_t frequency, uint32_t* microseconds,
                                         uint32_t* seconds, uint32_t* minutes, uint32_t* hours, uint32_t* days);
// `text` holds 256 bytes.
VIBRIDGE_API VYLAN_RESULT CanError2String(VYLAN_RESULT code, char* text);
VIBRIDGE_API VYLAN_RESULT VylanError2String(VYLAN_RESULT code, char* text);
VIBRIDGE_API VYLAN_RESULT VylanFormatFrame(const CMSG* frame, uint32_t errorCode, uint8_t* bits, uint8_t* stuffFlags,
                                           uint16_t* crc, uint8_t* bitCount, uint8_t* positions);
// `buffer` holds VIBRIDGE_INFO_BUFFER_SIZE bytes.
VIBRIDGE_API VYLAN_RESULT CanInfo(int32_t* count, char* buffer);

// Pass-through calls.
VIBRIDGE_API VYLAN_RESULT nativeVylanOpen(int32_t net, uint32_t mode, int32_t txQueueSize, int32_t rxQueueSize,
                                          int32_t txTimeout, int32_t rxTimeout, VYLAN_HANDLE* handle);
VIBRIDGE_API VYLAN_RESULT nativeVylanClose(VYLAN_HANDLE handle);
VIBRIDGE_API VYLAN_RESULT nativeVylanSetBaudrate(VYLAN_HANDLE handle, uint32_t baud);
VIBRIDGE_API VYLAN_RESULT nativeVylanGetBaudrate(VYLAN_HANDLE handle, uint32_t* baud);
VIBRIDGE_API VYLAN_RESULT nativeVylanWrite(VYLAN_HANDLE handle, const CMSG* frames, int32_t* count);
VIBRIDGE_API VYLAN_RESULT nativeVylanWriteT(VYLAN_HANDLE handle, const CMSG_T* frames, int32_t* count);
VIBRIDGE_API VYLAN_RESULT nativeVylanRead(VYLAN_HANDLE handle, CMSG* frames, int32_t* count);
VIBRIDGE_API VYLAN_RESULT nativeVylanReadT(VYLAN_HANDLE handle, CMSG_T* frames, int32_t* count);
VIBRIDGE_API VYLAN_RESULT nativeVylanSend(VYLAN_HANDLE handle, const CMSG* frames, int32_t* count);
VIBRIDGE_API VYLAN_RESULT nativeVylanSendT(VYLAN_HANDLE handle, const CMSG_T* frames, int32_t* count);
VIBRIDGE_API VYLAN_RESULT nativeVylanTake(VYLAN_HANDLE handle, CMSG* frames, int32_t* count);
VIBRIDGE_API VYLAN_RESULT nativeVylanTakeT(VYLAN_HANDLE handle, CMSG_T* frames, int32_t* count);
VIBRIDGE_API VYLAN_RESULT nativeVylanIdAdd(VYLAN_HANDLE handle, int32_t id);
VIBRIDGE_API VYLAN_RESULT nativeVylanIdDelete(VYLAN_HANDLE handle, int32_t id);
VIBRIDGE_API VYLAN_RESULT nativeVylanIdRegionAdd(VYLAN_HANDLE handle, int32_t idStart, int32_t* idCount);
VIBRIDGE_API VYLAN_RESULT nativeVylanIdRegionDelete(VYLAN_HANDLE handle, int32_t idStart, int32_t* idCount);
VIBRIDGE_API VYLAN_RESULT nativeVylanIoctl(VYLAN_HANDLE handle, uint32_t command, void* argument);
// `boardId` holds 15 bytes, `serial` VIBRIDGE_SERIAL_TEXT_SIZE.
VIBRIDGE_API VYLAN_RESULT nativeVylanStatus(VYLAN_HANDLE handle, uint16_t* hardware, uint16_t* firmware,
                                            uint16_t* driver, uint16_t* library, uint32_t* boardStatus, char* boardId,
                                            uint16_t* features, char* serial);
// The three patterns hold 20 bytes each.
VIBRIDGE_API VYLAN_RESULT nativeVylanTvxConfigure(
    VYLAN_HANDLE handle, uint32_t unit, uint8_t modeTrigger, uint8_t modeTriggerOption, uint8_t modeTriggerArmDelay,
    uint8_t modeTriggerActionDelay, uint8_t modeRepeat, uint8_t byte9, uint8_t byte10, uint8_t byte11,
    uint64_t timestampSend, const uint8_t* triggerPattern, const uint8_t* triggerCompareMask, uint8_t triggerEcc,
    uint32_t externalTriggerMask, const uint8_t* txPattern, uint32_t txBitCount, uint32_t triggerArmDelay,
    uint32_t triggerActionDelay, uint32_t repeat);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // VIBRIDGE_VIBRIDGE_H
