#ifndef OBEXA_OBEXA_H
#define OBEXA_OBEXA_H

/* The CAL/CANopen library: CAL handles on one CAN net with one transmit and
 * one receive identifier, frame calls on them, SDO client and server
 * transfers (expedited, segmented and block), and multi-identifier handles
 * that receive frames of many identifiers. A plain C interface; every call
 * runs on the caller's thread. */

#include <stdint.h>

#define OBEXA_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handle of an open CAL handle; null when canCalOpen refuses. */
typedef struct CanCalContext* CanCalHandle;
/* Opaque handle of an open multi-identifier handle. */
typedef struct CanCalMultiContext* CanCalMultiHandle;

/* Result of every call: 0 for success, one of the codes below otherwise. */
typedef int32_t CanCalResult;

enum CanCalResultCode {
    MCAL_OK = 0,
    CAN_RX_TIMEOUT = 1,
    CAN_TX_TIMEOUT = 2,
    MCAL_CAN_TX_ERROR = 4,
    MCAL_CAN_CONTR_OFF_BUS = 5,
    MCAL_CAN_CONTR_BUSY = 6,
    MCAL_CAN_CONTR_WARN = 7,
    MCAL_NO_FRAME = 8,
    MCAL_CAN_NO_ID_ENABLED = 9,
    MCAL_CAN_ID_ALREADY_ENABLED = 10,
    MCAL_CAN_ID_NOT_ENABLED = 11,
    MCAL_INVALID_HANDLE = 12,
    MCAL_CAN_INVALID_FIRMWARE = 13,
    MCAL_CAN_MESSAGE_LOST = 14,
    MCAL_CAN_INVALID_HARDWARE = 15,
    MCAL_CAN_ERROR_EVENT = 17,
    MCAL_NO_ABORT_CODE = 18,
    MCAL_OPERATION_ABORTED = 19,
    MCAL_WRONG_CLIENT_REQUEST = 190,
    MCAL_WRONG_BLOCK_END = 191,
    MCAL_WRONG_SERVER_ANSWER = 193,
    MCAL_TOGGLE_ERROR = 194,
    MCAL_BUFFER_OVERFLOW = 195,
    ABORT = 196,
    MCAL_CRC_ERROR = 197,
    MCAL_BUFFER_TOO_SMALL = 198,
    MCAL_HANDLER_REFUSED = 199,
    MCAL_SYS_ERROR = -1,
    MCAL_PARA_ERROR = -2,
    MCAL_NOT_SUPPORTED = -3,
    MCAL_NET_NOT_FOUND = -5,
    MCAL_NO_RESOURCES = -6
};

/* Open flags of canCalOpen. */
enum CanCalOpenFlag {
    CANCAL_FLAG_SDO = 0x0001, /* both identifiers required */
    CANCAL_FLAG_RTR_AUTO_ANSWER = 0x0002, /* with CANCAL_FLAG_RTR_SERVER */
    CANCAL_FLAG_RTR_SERVER = 0x0004, /* answers remote requests on the tx identifier */
    CANCAL_FLAG_RTR_CLIENT = 0x0008, /* sends remote requests on the rx identifier */
    CANCAL_FLAG_SDO_QUEUED = 0x0010, /* SDO handle with queues of 127 frames */
    CANCAL_FLAG_RTR_ID_TO_DRIVER = 0x0020, /* with 0x0006: the rx identifier answers automatically */
    CANCAL_FLAG_RTR_CALLER_LENGTH = 0x0080, /* canCalReadRem requests the caller's length */
    CANCAL_FLAG_SDO_NO_SIZE = 0x0100, /* no size indication in initiate frames */
    CANCAL_FLAG_SDO_CRC = 0x0200, /* block transfers: offer and use the CRC */
    CANCAL_FLAG_SDO_SHORT_ANSWERS = 0x0400, /* accept answers shorter than 8 bytes */
    CANCAL_FLAG_SDO_SHORT_SEGMENT_REQUEST = 0x0800 /* upload segment requests of length 1 */
};

/* Bits of the SDO multiplexer word beside index (0-15) and subindex (16-23). */
#define CANCAL_MUX_ANSWER_HELD 0x40000000u /* work on the initiate answer held by the handle */
#define CANCAL_MUX_REPORT_SIZE 0x80000000u /* return 198 with the size when the buffer is short */

/* Request kinds of canCalServerWaitEx (canCalServerWait: the first two). */
enum CanCalRequestKind {
    CANCAL_REQUEST_DOWNLOAD = 0, /* segmented download; length: announced size or 0 */
    CANCAL_REQUEST_UPLOAD = 1,
    CANCAL_REQUEST_BLOCK_DOWNLOAD = 2, /* length: announced size or 0 */
    CANCAL_REQUEST_BLOCK_UPLOAD = 3,
    CANCAL_REQUEST_EXPEDITED_DOWNLOAD = 0x100 /* data: the bytes; length: their number, or 0 unsized */
};

/* Flag of canCalMultiOpen: also receive the controller's error events. */
#define CANCAL_MULTI_FLAG_ERROR_EVENTS 0x4000u

#define CANCAL_VERSION 0x2602

/* Data hooks: 0 goes on, non-zero refuses. The provider fills the bytes of
 * an outgoing frame, the consumer takes the bytes of a received one. */
typedef int (*CanCalProviderFn)(uint8_t* bytes, int32_t count, void* user);
typedef int (*CanCalConsumerFn)(const uint8_t* bytes, int32_t count, void* user);

/* Handles. Identifiers are 0-0x7FF or 0x20000000-0x3FFFFFFF, -1 for none;
 * timeouts in ms. */
OBEXA_API CanCalHandle canCalOpen(int32_t net, int32_t txId, int32_t rxId, uint32_t flags, int32_t txTimeout,
                                  int32_t rxTimeout);
OBEXA_API CanCalResult canCalClose(CanCalHandle h);
/* -1 keeps a value. */
OBEXA_API CanCalResult canCalChgHndParams(CanCalHandle h, int32_t txId, int32_t rxId, int32_t txTimeout,
                                          int32_t rxTimeout);
OBEXA_API CanCalResult canCalSetBaudrate(int32_t net, uint32_t bitrate);

/* Frames. A length is the frame's data length 0-8; 0x10 in it asks for a
 * remote request. Received data always fill 8 bytes; a received length is
 * the length code plus 0x10 for a remote request. */
OBEXA_API CanCalResult canCalSend(CanCalHandle h, const uint8_t* data, int32_t len);
OBEXA_API CanCalResult canCalWrite(CanCalHandle h, const uint8_t* data, int32_t len);
OBEXA_API CanCalResult canCalUpdate(CanCalHandle h, const uint8_t* data, int32_t len);
OBEXA_API CanCalResult canCalSendRTR(CanCalHandle h);
OBEXA_API CanCalResult canCalWaitRTR(CanCalHandle h);
OBEXA_API CanCalResult canCalTake(CanCalHandle h, uint8_t* data, int32_t* len);
OBEXA_API CanCalResult canCalRead(CanCalHandle h, uint8_t* data, int32_t* len);
OBEXA_API CanCalResult canCalReadRem(CanCalHandle h, uint8_t* data, int32_t* len);
OBEXA_API CanCalResult canCalWriteRead(CanCalHandle h, const uint8_t* data, int32_t len, uint8_t* reply,
                                       int32_t* replyLen);
/* Cancels a receive or transmit blocked on h in another thread. */
OBEXA_API CanCalResult canCalAbort(CanCalHandle h);

/* Handle state and hooks. */
OBEXA_API CanCalResult canCalGetByteCount(CanCalHandle h, int32_t* count);
OBEXA_API CanCalResult canCalInstallProviderHandler(CanCalHandle h, CanCalProviderFn fn, void* user);
OBEXA_API CanCalResult canCalInstallDataProvider(CanCalHandle h, CanCalProviderFn fn, void* user);
OBEXA_API CanCalResult canCalInstallConsumerHandler(CanCalHandle h, CanCalConsumerFn fn, void* user);

/* Helpers. canCalCopy copies runs of bytes by a list of counts ended by 0;
 * a negative count is skipped. */
OBEXA_API void canCalCopy(const void* src, void* dst, const int32_t* lengths);
OBEXA_API CanCalResult canCalGetVersion(uint16_t* version, char* text);

/* Not supported: always MCAL_NOT_SUPPORTED, whatever they are given. */
OBEXA_API CanCalResult canCalFileDownload(const void* any, ...);
OBEXA_API CanCalResult canCalFileUpload(const void* any, ...);
OBEXA_API CanCalResult canCalGetError(const void* any, ...);
OBEXA_API CanCalResult canCalInstallUserHandler(const void* any, ...);
OBEXA_API CanCalResult canCalMultiWrite(const void* any, ...);

/* SDO client on a handle whose tx identifier carries the requests and whose
 * rx identifier carries the server's answers. len of the upload is in/out:
 * the buffer's size in, the bytes received (or the needed size with 198) out. */
OBEXA_API CanCalResult canCalClientUpload(CanCalHandle h, uint32_t mux, uint8_t* buf, int32_t* len);
OBEXA_API CanCalResult canCalClientDownload(CanCalHandle h, uint32_t mux, const uint8_t* data, int32_t len);
OBEXA_API CanCalResult canCalAbortDomain(CanCalHandle h, uint32_t mux, const uint32_t* code);
/* The server's abort code after a transfer returned ABORT. */
OBEXA_API CanCalResult canCalGetAbortCode(CanCalHandle h, uint32_t* code);

/* SDO server on a handle opened with CANCAL_FLAG_SDO or CANCAL_FLAG_SDO_QUEUED
 * whose rx identifier carries the client's requests. A wait call leaves the
 * request in the handle; the call that serves it must follow with no other
 * receive in between. data of canCalServerWaitEx takes 4 bytes. */
OBEXA_API CanCalResult canCalServerWaitEx(CanCalHandle h, uint32_t* mux, int32_t* kind, int32_t* len, uint8_t* data);
OBEXA_API CanCalResult canCalServerWait(CanCalHandle h, uint32_t* mux, int32_t* kind);
/* Takes in the client's download; len in/out as in canCalClientUpload. */
OBEXA_API CanCalResult canCalServerUpload(CanCalHandle h, uint8_t* buf, int32_t* len);
/* Answers the client's upload with len bytes. */
OBEXA_API CanCalResult canCalServerDownload(CanCalHandle h, const uint8_t* data, int32_t len);

/* Block transfers, on handles opened with CANCAL_FLAG_SDO_QUEUED; the CRC is
 * used when both sides' handles have CANCAL_FLAG_SDO_CRC. */
OBEXA_API CanCalResult canCalClientBlockDownload(CanCalHandle h, uint32_t mux, const uint8_t* data, int32_t len);
OBEXA_API CanCalResult canCalClientBlockUpload(CanCalHandle h, uint32_t mux, uint8_t* buf, int32_t* len);
/* Serve a block download (kind 2) and a block upload (kind 3) request. */
OBEXA_API CanCalResult canCalServerBlockUpload(CanCalHandle h, uint8_t* buf, int32_t* len);
OBEXA_API CanCalResult canCalServerBlockDownload(CanCalHandle h, const uint8_t* data, int32_t len);
/* The block transfers' CRC of len bytes, carried on from seed (0 to start). */
OBEXA_API uint16_t canCalCalcCRC(const uint8_t* data, int32_t len, uint16_t seed);

/* Multi-identifier handles: receive only. Every identifier added must be
 * deleted again before canCalMultiClose succeeds; the error events of
 * CANCAL_MULTI_FLAG_ERROR_EVENTS are deleted by the close itself.
 * canCalMultiRead returns a controller state (MCAL_CAN_CONTR_OFF_BUS,
 * MCAL_CAN_CONTR_WARN, MCAL_CAN_ERROR_EVENT) for an error event and then
 * leaves its outputs untouched. */
OBEXA_API CanCalMultiHandle canCalMultiOpen(int32_t net, uint32_t flags, int32_t rxQueue, int32_t rxTimeout);
OBEXA_API CanCalResult canCalMultiAdd(CanCalMultiHandle hm, int32_t id);
OBEXA_API CanCalResult canCalMultiDelete(CanCalMultiHandle hm, int32_t id);
OBEXA_API CanCalResult canCalMultiClose(CanCalMultiHandle hm);
OBEXA_API CanCalResult canCalMultiRead(CanCalMultiHandle hm, int32_t* id, int32_t* len, uint8_t* data);

#ifdef __cplusplus
}
#endif

#endif
