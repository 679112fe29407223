#ifndef NODIX_NODIX_H
#define NODIX_NODIX_H

/* nodix: finds the maker's network devices over UDP (requests to port 3677,
 * answers on port 3678), keeps the last reply of each device, hands out its
 * options and sends configuration requests, optionally signed with a
 * password digest. Answers come back either synchronously within a time-out
 * or through a callback on the library's worker thread. A plain C
 * interface; one library state per process. */

#include <stdint.h>

#define NODIX_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Packet types. */
#define NODIX_TYPE_DISCOVER 1
#define NODIX_TYPE_REPLY 2
#define NODIX_TYPE_CONFIG_SET 4
#define NODIX_TYPE_ACK 5
#define NODIX_TYPE_NACK 6

/* Header flag: the digest field holds a password digest. */
#define NODIX_FLAG_DIGEST 0x0008

/* Bit 7 of an option id: the value the device has been configured to use,
 * as opposed to the one it uses now. */
#define FLAG_NEW 0x80
/* Bit 7 of an option's value type: the user cannot change the value. */
#define NODIX_VT_READONLY 0x80

/* Value types (bits 0-6 of an option's type byte). */
#define NODIX_VT_STRING 1
#define NODIX_VT_IPV4 2
#define NODIX_VT_UINT32 4
#define NODIX_VT_MAC 127

/* Option ids (bits 0-6 of an option's id byte). */
#define NODIX_OPT_NOP 0
#define NODIX_OPT_DEVICENAME 1
#define NODIX_OPT_SERIAL 2
#define NODIX_OPT_IPADDR 3
#define NODIX_OPT_NETMASK 4
#define NODIX_OPT_GATEWAY 5
#define NODIX_OPT_FIRMWARE 7
#define NODIX_OPT_APPLICATION 8
#define NODIX_OPT_RESET 9
#define NODIX_OPT_ORDERNO 10
#define NODIX_OPT_DEVICEX 64
#define NODIX_OPT_DEVICEXDESC 65
#define NODIX_OPT_MAC 127

/* Reasons of the callback. */
#define NODIX_REASON_DISCOVERED NODIX_TYPE_REPLY
#define NODIX_REASON_ACK NODIX_TYPE_ACK
#define NODIX_REASON_NACK NODIX_TYPE_NACK

/* Results. */
#define NODIX_OK 0
#define NODIX_FAILED (-1) /* nodixConfigure: rejected or no answer in time */
#define NODIX_NO_OPTION 1
#define NODIX_BAD_CLIENT 2
#define NODIX_OPTION_NOT_FOUND 3
#define NODIX_ROOM_TOO_SMALL 4 /* also: an option that does not fit the packet */
#define NODIX_MAC_TYPE 5
#define NODIX_MUTEX 6
#define NODIX_WORKER_THREAD 7
#define NODIX_UNKNOWN_VALUE_TYPE 8
#define NODIX_NOT_INITIALISED 9
#define NODIX_NO_ADAPTERS 256
#define NODIX_SOCKET 257
#define NODIX_SOCKET_OPTION 258
#define NODIX_BIND 259
#define NODIX_STILL_OPEN 1025 /* nodixInit: already open; nodixCleanup: still open */

/* An option's descriptor, followed on the wire by `length` data bytes. For
 * nodixGetConfData, `length` is on input the room in the caller's buffer and
 * on output the number of bytes written. */
typedef struct NodixOptDesc {
    uint8_t id;
    uint8_t subid;
    uint8_t length;
    uint8_t type;
} NodixOptDesc;

typedef struct NodixVersion {
    uint16_t library; /* 0x1605 */
    uint16_t protocol; /* 0x0200 */
    uint16_t qorm; /* version of libqorm */
} NodixVersion;

/* Called on the worker thread with a reason above and the device's 1-based
 * client index (0 for an answer from a device not in the table); the third
 * argument is 0. Hand the news over to your own thread. */
typedef int (*NodixCallback)(int reason, int clientIndex, int reserved);

/* Opens the library for up to maxClients devices. With a callback, answers
 * arrive through it; without one, nodixEnumerate and nodixConfigure wait for
 * them. Each successful call needs its nodixCleanup. */
NODIX_API int nodixInit(int maxClients, NodixCallback callback);
NODIX_API int nodixCleanup(void);

/* Broadcasts a discovery; bit 0 of flags clears the client table first. In
 * synchronous mode it collects replies for timeoutMs milliseconds. */
NODIX_API int nodixEnumerate(unsigned flags, int timeoutMs);
NODIX_API int nodixGetNumClients(int* count);

/* The descriptor of the option with the 0-based ordinal in the client's
 * last reply. */
NODIX_API int nodixGetOption(int clientIndex, int ordinal, NodixOptDesc* option);
/* Copies the value of the option with desc's id, sub-id and value type into
 * buffer, which holds desc->length bytes; texts are terminated, 32-bit
 * numbers come in host order. */
NODIX_API int nodixGetConfData(int clientIndex, NodixOptDesc* desc, void* buffer);

/* Null starts a new configuration; otherwise appends the option with its
 * desc->length bytes of data. */
NODIX_API int nodixSetConfData(const NodixOptDesc* desc, const void* data);
/* Sends the configuration to the device with the given MAC, else to the
 * client's device; a password (an empty one too) signs it. */
NODIX_API int nodixConfigure(const uint8_t* mac, int clientIndex, const char* password, int timeoutMs);

NODIX_API int nodixGetVersion(NodixVersion* version);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* NODIX_NODIX_H */
