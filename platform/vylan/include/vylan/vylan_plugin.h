#ifndef VYLAN_VYLAN_PLUGIN_H
#define VYLAN_VYLAN_PLUGIN_H

/* The interface between the VYLAN library and its plug-ins: the library
 * loads lib<name in lower case>.so from its own folder for the nets that the
 * registry key HKLM "Software\Orvek\VYLAN\Plugins\<Name>" claims in its
 * 32-byte REG_BINARY "LogNets" (bit n % 32 of little-endian word n / 32
 * stands for net n), calls canOpenPlugin with the caller's canOpen arguments
 * and a handle record it owns, and then makes every call on that handle
 * through the operation table that the open installed in the record.
 * The plug-in stays loaded until the process ends.
 *
 * Compiles as C11 and as C++; pointer fields are 64 bits wide. */

#include "vylan/vylan.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The handle record's magic while the handle is usable; the plug-in writes
 * VYLAN_PLUGIN_CLOSED into magic and state when the handle is closed. */
#define VYLAN_PLUGIN_MAGIC 0x04E54348u
#define VYLAN_PLUGIN_CLOSED 0xFFFFFFFFu

/* The plug-in's information record: "PLUG" as a big-endian number, the
 * interface version and the number of operation slots. The plug-in
 * allocates it with calloc at open; after a successful close the library
 * frees it. */
#define VYLAN_PLUGIN_INFO_TAG 0x504C5547u
#define VYLAN_PLUGIN_INTERFACE_VERSION 0x2402u
#define VYLAN_PLUGIN_SLOTS 32u
#define VYLAN_PLUGIN_TABLE_END 0x80000000u

/* I/O-control codes that the library sends through the ioctl slot for
 * entry points without a slot of their own. Argument of each:
 *   0x8003 set bit rate: uint32_t bit-rate word
 *   0x8004 get bit rate: uint32_t out
 *   0x8005 identifiers: int32_t first, int32_t last; bit 31 of first
 *          (clear in last) asks to disable the run instead. canIdAdd and
 *          canIdDelete give a run of one.
 *   0x800D set extended bit rate: BitrateSettingRecord in
 *   0x800E get extended bit rate: BitrateSettingRecord out
 * Every other canIoctl command reaches the slot as the caller gave it. */
#define VYLAN_PLUGIN_IOCTL_SET_BAUDRATE 0x8003u
#define VYLAN_PLUGIN_IOCTL_GET_BAUDRATE 0x8004u
#define VYLAN_PLUGIN_IOCTL_ID_RANGE 0x8005u
#define VYLAN_PLUGIN_IOCTL_SET_BAUDRATE_X 0x800Du
#define VYLAN_PLUGIN_IOCTL_GET_BAUDRATE_X 0x800Eu
#define VYLAN_PLUGIN_ID_DISABLE 0x80000000u

struct VylanPluginOps;

/* One per open handle, owned by the library. */
typedef struct VylanPluginRecord {
    uint32_t magic; /* VYLAN_PLUGIN_MAGIC, set by the library before the open */
    uint32_t reserved0;
    const struct VylanPluginOps* ops; /* set by the open */
    int32_t state; /* 0 after a successful open, -1 when closed or failed */
    uint32_t reserved1; /* not used by plug-ins */
    void* priv; /* the plug-in's own record of the handle */
    void* info; /* the plug-in's VylanPluginInfo */
} VylanPluginRecord;

static_assert(sizeof(void*) == 8, "plug-in records carry 64-bit pointers");
static_assert(sizeof(VylanPluginRecord) == 40, "handle record size");
static_assert(offsetof(VylanPluginRecord, ops) == 8 && offsetof(VylanPluginRecord, state) == 16 &&
                  offsetof(VylanPluginRecord, priv) == 24 && offsetof(VylanPluginRecord, info) == 32,
              "handle record layout");

typedef struct VylanPluginInfo {
    uint32_t tag; /* VYLAN_PLUGIN_INFO_TAG */
    uint16_t version; /* VYLAN_PLUGIN_INTERFACE_VERSION */
    uint16_t slots; /* VYLAN_PLUGIN_SLOTS */
    uint8_t zero[16];
} VylanPluginInfo;

static_assert(sizeof(VylanPluginInfo) == 24, "information record size");

typedef uint32_t (*VylanPluginCloseOp)(VylanPluginRecord* record);
typedef uint32_t (*VylanPluginFramesOp)(VylanPluginRecord* record, struct CMSG* frames, int32_t* count);
typedef uint32_t (*VylanPluginFramesOutOp)(VylanPluginRecord* record, const struct CMSG* frames, int32_t* count);
typedef uint32_t (*VylanPluginFramesTOp)(VylanPluginRecord* record, struct CMSG_T* frames, int32_t* count);
typedef uint32_t (*VylanPluginFramesTOutOp)(VylanPluginRecord* record, const struct CMSG_T* frames, int32_t* count);
typedef uint32_t (*VylanPluginFramesXOp)(VylanPluginRecord* record, struct CMSG_X* frames, int32_t* count);
typedef uint32_t (*VylanPluginFramesXOutOp)(VylanPluginRecord* record, const struct CMSG_X* frames, int32_t* count);
typedef uint32_t (*VylanPluginStatusOp)(VylanPluginRecord* record, struct CAN_IF_STATUS* status);
typedef uint32_t (*VylanPluginIoctlOp)(VylanPluginRecord* record, uint32_t code, void* argument);
typedef uint32_t (*VylanPluginUnusedOp)(VylanPluginRecord* record);

/* The operation table: 32 slots and the end word. Counts are in/out:
 * records offered (capacity when receiving), records done. Take and send
 * never wait; read and write wait up to the handle's timeouts. A null slot,
 * like a slot that returns 1, means the plug-in lacks the operation. Slots
 * 0-9 are fixed by the gateway plug-in; 10-15 carry the T and X forms. */
typedef struct VylanPluginOps {
    VylanPluginCloseOp close; /* 0 */
    VylanPluginUnusedOp unused1; /* 1 */
    VylanPluginFramesOp take; /* 2 */
    VylanPluginFramesOp read; /* 3 */
    VylanPluginFramesOutOp send; /* 4 */
    VylanPluginFramesOutOp write; /* 5 */
    VylanPluginStatusOp status; /* 6: CAN_IF_STATUS out */
    VylanPluginIoctlOp ioctl; /* 7 */
    VylanPluginFramesTOp takeT; /* 8 */
    VylanPluginFramesTOp readT; /* 9 */
    VylanPluginFramesTOutOp sendT; /* 10 */
    VylanPluginFramesTOutOp writeT; /* 11 */
    VylanPluginFramesXOp takeX; /* 12 */
    VylanPluginFramesXOp readX; /* 13 */
    VylanPluginFramesXOutOp sendX; /* 14 */
    VylanPluginFramesXOutOp writeX; /* 15 */
    VylanPluginUnusedOp unused[16]; /* 16-31 */
    uint32_t end; /* VYLAN_PLUGIN_TABLE_END */
} VylanPluginOps;

static_assert(offsetof(VylanPluginOps, ioctl) == 7 * 8 && offsetof(VylanPluginOps, readT) == 9 * 8 &&
                  offsetof(VylanPluginOps, writeX) == 15 * 8 && offsetof(VylanPluginOps, end) == VYLAN_PLUGIN_SLOTS * 8,
              "operation table layout");

/* The plug-in's one entry: net, mode, queue sizes and timeouts (ms) as
 * canOpen got them, and the library's record with its magic set. 0, or a
 * VYLAN result with the record's state -1 and no priv or info left. */
typedef uint32_t (*VylanPluginOpenEntry)(int32_t net, uint32_t mode, int32_t txQueueSize, int32_t rxQueueSize,
                                         int32_t txTimeout, int32_t rxTimeout, VylanPluginRecord* record);
#define VYLAN_PLUGIN_OPEN_ENTRY "canOpenPlugin"

/* For plug-ins that serve their nets on top of the driver host: opens the
 * net on the driver host whichever plug-in claims it. The handle takes every
 * VYLAN entry point. Exported by the VYLAN library. */
VYLAN_API VYLAN_RESULT canOpenDriverHost(int32_t net, uint32_t mode, int32_t txQueueSize, int32_t rxQueueSize,
                                         int32_t txTimeout, int32_t rxTimeout, VYLAN_HANDLE* handle);

#ifdef __cplusplus
}
#endif

#endif
