#pragma once

// The VYLAN library's interface: frame records, result codes, open modes,
// I/O-control commands and entry points. Records cross the library boundary
// and the driver host's socket, so their layout is fixed to the byte.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// Classic frame record.
struct CMSG {
    int32_t id;        // bit 29: 29-bit identifier, bit 30: event
    uint8_t len;       // bits 0-3 DLC, 4 RTR (no BRS on FD), 5 interaction, 6 error record, 7 CAN FD
    uint8_t msg_lost;  // frames overwritten before this one
    uint8_t reserved[2];
    uint8_t data[8];
};
static_assert(sizeof(CMSG) == 16);
static_assert(offsetof(CMSG, len) == 4 && offsetof(CMSG, msg_lost) == 5 && offsetof(CMSG, data) == 8);

// Classic frame record with time stamp.
struct CMSG_T {
    int32_t id;
    uint8_t len;
    uint8_t msg_lost;
    uint8_t reserved[2];
    uint8_t data[8];
    uint64_t timestamp;
};
static_assert(sizeof(CMSG_T) == 24);
static_assert(offsetof(CMSG_T, data) == 8 && offsetof(CMSG_T, timestamp) == 16);

// CAN FD frame record.
struct CMSG_X {
    int32_t id;
    uint8_t len;
    uint8_t msg_lost;
    uint8_t reserved[2];
    uint8_t data[64];
    uint64_t timestamp;
};
static_assert(sizeof(CMSG_X) == 80);
static_assert(offsetof(CMSG_X, data) == 8 && offsetof(CMSG_X, timestamp) == 72);

#pragma pack(pop)

// Identifier flags and length-byte bits.
constexpr int32_t VYLAN_IDFLAG_29BIT = 0x20000000;
constexpr int32_t VYLAN_EV_BASE = 0x40000000;
constexpr uint8_t VYLAN_LEN_DLC_MASK = 0x0F;
constexpr uint8_t VYLAN_LEN_RTR = 0x10;
constexpr uint8_t VYLAN_LEN_NO_BRS = 0x10;
constexpr uint8_t VYLAN_LEN_INTERACTION = 0x20;
constexpr uint8_t VYLAN_LEN_ERROR_RECORD = 0x40;
constexpr uint8_t VYLAN_LEN_FD = 0x80;

// Result codes.
constexpr uint32_t VYLAN_SUCCESS = 0;
constexpr uint32_t VYLAN_NOT_IMPLEMENTED = 1;
constexpr uint32_t VYLAN_NET_NOT_FOUND = 2;
constexpr uint32_t VYLAN_INVALID_HANDLE = 6;
constexpr uint32_t VYLAN_WRONG_DEVICE_STATE = 21;
constexpr uint32_t VYLAN_HANDLE_FORCED_CLOSE = 38;
constexpr uint32_t VYLAN_NOT_SUPPORTED = 50;
constexpr uint32_t VYLAN_INVALID_PARAMETER = 87;
constexpr uint32_t VYLAN_OPERATION_ABORTED = 995;
constexpr uint32_t VYLAN_IO_INCOMPLETE = 996;
constexpr uint32_t VYLAN_IO_PENDING = 997;
constexpr uint32_t VYLAN_INSUFFICIENT_RESOURCES = 1450;
constexpr uint32_t VYLAN_RX_TIMEOUT = 0xE0000001;
constexpr uint32_t VYLAN_TX_TIMEOUT = 0xE0000002;
constexpr uint32_t VYLAN_TX_ERROR = 0xE0000004;
constexpr uint32_t VYLAN_CONTR_OFF_BUS = 0xE0000005;
constexpr uint32_t VYLAN_CONTR_BUSY = 0xE0000006;
constexpr uint32_t VYLAN_CONTR_WARN = 0xE0000007;
constexpr uint32_t VYLAN_NO_ID_ENABLED = 0xE0000009;
constexpr uint32_t VYLAN_ID_ALREADY_ENABLED = 0xE000000A;
constexpr uint32_t VYLAN_ID_NOT_ENABLED = 0xE000000B;
constexpr uint32_t VYLAN_INVALID_FIRMWARE = 0xE000000D;
constexpr uint32_t VYLAN_MESSAGE_LOST = 0xE000000E;
constexpr uint32_t VYLAN_INVALID_HARDWARE = 0xE000000F;
constexpr uint32_t VYLAN_PENDING_WRITE = 0xE0000010;
constexpr uint32_t VYLAN_PENDING_READ = 0xE0000011;
constexpr uint32_t VYLAN_INVALID_DRIVER = 0xE0000012;
constexpr uint32_t VYLAN_CONTR_ERR_PASSIVE = 0xE0000016;
constexpr uint32_t VYLAN_ERROR_NO_BAUDRATE = 0xE0000017;
constexpr uint32_t VYLAN_ERROR_LOM = 0xE0000018;
constexpr uint32_t VYLAN_SOCK_CONN_TIMEOUT = 0xE0000080;
constexpr uint32_t VYLAN_SOCK_CMD_TIMEOUT = 0xE0000081;
constexpr uint32_t VYLAN_SOCK_HOST_NOT_FOUND = 0xE0000082;

// (Open modes, bit-rate records, the status record, I/O-control numbers and
// the entry points follow below.)
