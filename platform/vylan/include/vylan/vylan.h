#ifndef VYLAN_VYLAN_H
#define VYLAN_VYLAN_H

// The VYLAN library's interface: frame records, result codes, open modes,
// I/O-control commands, the records they carry and the entry points. Records
// cross the library boundary and the driver host's socket, so their layout is
// fixed to the byte; multi-byte fields are little-endian (host order). A C
// interface: it compiles as C11 and as C++.

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>  // static_assert
#endif

#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "VYLAN records are little-endian"
#endif

#pragma pack(push, 1)

// Classic frame record.
typedef struct CMSG {
    int32_t id;  // bit 29: 29-bit identifier, bit 30: event
    uint8_t len;  // bits 0-3 DLC, 4 RTR (no BRS on FD), 5 interaction, 6 error record, 7 CAN FD
    uint8_t msg_lost;  // frames overwritten before this one
    uint8_t reserved[2];
    uint8_t data[8];
} CMSG;
static_assert(sizeof(CMSG) == 16, "record layout");
static_assert(offsetof(CMSG, len) == 4 && offsetof(CMSG, msg_lost) == 5 && offsetof(CMSG, data) == 8, "record layout");

// Classic frame record with time stamp.
typedef struct CMSG_T {
    int32_t id;
    uint8_t len;
    uint8_t msg_lost;
    uint8_t reserved[2];
    uint8_t data[8];
    uint64_t timestamp;
} CMSG_T;
static_assert(sizeof(CMSG_T) == 24, "record layout");
static_assert(offsetof(CMSG_T, data) == 8 && offsetof(CMSG_T, timestamp) == 16, "record layout");

// CAN FD frame record.
typedef struct CMSG_X {
    int32_t id;
    uint8_t len;
    uint8_t msg_lost;
    uint8_t reserved[2];
    uint8_t data[64];
    uint64_t timestamp;
} CMSG_X;
static_assert(sizeof(CMSG_X) == 80, "record layout");
static_assert(offsetof(CMSG_X, data) == 8 && offsetof(CMSG_X, timestamp) == 72, "record layout");

#pragma pack(pop)

// The records below are naturally aligned; the assertions pin their layout.

// Status record of canStatus.
typedef struct CAN_IF_STATUS {
    uint16_t hardware;  // versions: major << 12 | minor << 8 | patch
    uint16_t firmware;
    uint16_t driver;
    uint16_t dll;  // the VYLAN library's own version
    uint32_t boardstatus;
    char boardid[14];  // zero-terminated board name
    uint16_t features;  // VYLAN_FEATURE_...
} CAN_IF_STATUS;
static_assert(sizeof(CAN_IF_STATUS) == 28, "record layout");
static_assert(offsetof(CAN_IF_STATUS, firmware) == 2 && offsetof(CAN_IF_STATUS, driver) == 4 &&
                  offsetof(CAN_IF_STATUS, dll) == 6 && offsetof(CAN_IF_STATUS, boardstatus) == 8 &&
                  offsetof(CAN_IF_STATUS, boardid) == 12 && offsetof(CAN_IF_STATUS, features) == 26,
              "record layout");

// Bit timing of one phase (mode VYLAN_BITRATE_MODE_TIMING).
typedef struct BitTiming {
    uint16_t prescaler;
    uint16_t tseg1;
    uint16_t tseg2;
    uint16_t sjw;
} BitTiming;
static_assert(sizeof(BitTiming) == 8, "record layout");

// One phase of an extended bit-rate record: a table index, register value
// or rate in bit/s in `value`, or the bit timing, by the record's mode.
typedef union BitrateValue {
    uint32_t value;
    BitTiming timing;
} BitrateValue;
static_assert(sizeof(BitrateValue) == 8, "record layout");

// Extended bit-rate record of canSetBaudrateX and canGetBaudrateX.
typedef struct BitrateSettingRecord {
    int16_t mode;  // VYLAN_BITRATE_MODE_...
    uint16_t flags;  // VYLAN_BITRATE_FLAG_...
    uint8_t extra[4];  // with VYLAN_BITRATE_FLAG_EXTRA: selector and three 7-bit values, else 0
    BitrateValue nominal;
    BitrateValue data;  // CAN FD data phase
} BitrateSettingRecord;
static_assert(sizeof(BitrateSettingRecord) == 24, "record layout");
static_assert(offsetof(BitrateSettingRecord, flags) == 2 && offsetof(BitrateSettingRecord, extra) == 4 &&
                  offsetof(BitrateSettingRecord, nominal) == 8 && offsetof(BitrateSettingRecord, data) == 16,
              "record layout");

// Bit-rate details (VYLAN_IOCTL_GET_BITRATE_DETAILS).
typedef struct BitrateDetails {
    uint32_t baud;  // bit-rate word in force (VYLAN_BAUD_FD for a CAN FD setting)
    int32_t valid;  // 0 valid, -1 no bit rate
    uint32_t rate;  // nominal bit/s achieved
    uint32_t clock;  // controller clock in Hz
    uint8_t ctrl_type;
    uint8_t tq_pre_sp;  // time quanta before the sample point, sync quantum included
    uint8_t tq_post_sp;  // time quanta after the sample point
    uint8_t sjw;
    uint32_t error;  // rate deviation in hundredths of a per cent
    uint32_t flags;  // 1: triple sampling
    uint32_t rate_d;  // data-phase bit/s
    uint8_t tq_pre_sp_d;
    uint8_t tq_post_sp_d;
    uint8_t sjw_d;
    uint8_t mode;  // mode of the extended record (CAN FD)
    int32_t change_pending;  // -1 when no bit-rate change is in progress
} BitrateDetails;
static_assert(sizeof(BitrateDetails) == 40, "record layout");
static_assert(offsetof(BitrateDetails, valid) == 4 && offsetof(BitrateDetails, rate) == 8 &&
                  offsetof(BitrateDetails, clock) == 12 && offsetof(BitrateDetails, ctrl_type) == 16 &&
                  offsetof(BitrateDetails, tq_pre_sp) == 17 && offsetof(BitrateDetails, error) == 20 &&
                  offsetof(BitrateDetails, flags) == 24 && offsetof(BitrateDetails, rate_d) == 28 &&
                  offsetof(BitrateDetails, tq_pre_sp_d) == 32 && offsetof(BitrateDetails, mode) == 35 &&
                  offsetof(BitrateDetails, change_pending) == 36,
              "record layout");

// Interface information (VYLAN_IOCTL_GET_INFO). Callers zero it first.
typedef struct CAN_IF_INFO {
    uint16_t hardware;
    uint16_t firmware;
    uint16_t driver;
    uint16_t dll;
    uint32_t features;  // VYLAN_INFO_FEATURE_...
    uint32_t boardword;
    uint64_t timestamp_freq;  // ticks per second, as the net started
    uint32_t ctrl_clock;  // Hz
    uint8_t ctrl_type;
    uint8_t nets;
    uint8_t first_net;
    uint8_t transceiver;
    uint16_t boardstatus;
    uint16_t firmware2;
    char boardid[32];
    char variant[16];
    char drv_build[64];
    char dll_build[64];
    uint16_t open_handles;  // 0xFFFF for 65535 or more
    uint16_t reserved1;
    uint64_t timestamp_freq_now;
    uint8_t reserved2[32];
} CAN_IF_INFO;
static_assert(sizeof(CAN_IF_INFO) == 256, "record layout");
static_assert(offsetof(CAN_IF_INFO, features) == 8 && offsetof(CAN_IF_INFO, boardword) == 12 &&
                  offsetof(CAN_IF_INFO, timestamp_freq) == 16 && offsetof(CAN_IF_INFO, ctrl_clock) == 24 &&
                  offsetof(CAN_IF_INFO, ctrl_type) == 28 && offsetof(CAN_IF_INFO, nets) == 29 &&
                  offsetof(CAN_IF_INFO, first_net) == 30 && offsetof(CAN_IF_INFO, transceiver) == 31 &&
                  offsetof(CAN_IF_INFO, boardstatus) == 32 && offsetof(CAN_IF_INFO, firmware2) == 34 &&
                  offsetof(CAN_IF_INFO, boardid) == 36 && offsetof(CAN_IF_INFO, variant) == 68 &&
                  offsetof(CAN_IF_INFO, drv_build) == 84 && offsetof(CAN_IF_INFO, dll_build) == 148 &&
                  offsetof(CAN_IF_INFO, open_handles) == 212 && offsetof(CAN_IF_INFO, timestamp_freq_now) == 216,
              "record layout");

// Bus statistics (VYLAN_IOCTL_GET_BUS_STATISTIC); a null argument clears
// the net's statistics for every application.
typedef struct CAN_BUS_STATISTIC {
    uint64_t timestamp;
    uint32_t rx_std_data;
    uint32_t rx_std_rtr;
    uint32_t rx_ext_data;
    uint32_t rx_ext_rtr;
    uint32_t tx_std_data;
    uint32_t tx_std_rtr;
    uint32_t tx_ext_data;
    uint32_t tx_ext_rtr;
    uint32_t ctrl_ovr;  // controller overruns
    uint32_t fifo_ovr;  // driver FIFO overruns
    uint32_t err_frames;
    uint32_t rx_bytes;
    uint32_t tx_bytes;
    uint32_t aborted_frames;
    uint32_t rx_fd_frames;
    uint32_t tx_fd_frames;
    uint64_t bit_count;
} CAN_BUS_STATISTIC;
static_assert(sizeof(CAN_BUS_STATISTIC) == 80, "record layout");
static_assert(offsetof(CAN_BUS_STATISTIC, rx_std_data) == 8 && offsetof(CAN_BUS_STATISTIC, tx_std_data) == 24 &&
                  offsetof(CAN_BUS_STATISTIC, ctrl_ovr) == 40 && offsetof(CAN_BUS_STATISTIC, fifo_ovr) == 44 &&
                  offsetof(CAN_BUS_STATISTIC, err_frames) == 48 && offsetof(CAN_BUS_STATISTIC, rx_bytes) == 52 &&
                  offsetof(CAN_BUS_STATISTIC, tx_bytes) == 56 && offsetof(CAN_BUS_STATISTIC, aborted_frames) == 60 &&
                  offsetof(CAN_BUS_STATISTIC, rx_fd_frames) == 64 && offsetof(CAN_BUS_STATISTIC, tx_fd_frames) == 68 &&
                  offsetof(CAN_BUS_STATISTIC, bit_count) == 72,
              "record layout");

// Controller state (VYLAN_IOCTL_GET_CTRL_STATUS).
typedef struct CAN_CTRL_STATE {
    uint8_t rcv_err_counter;
    uint8_t xmit_err_counter;
    uint8_t status;  // VYLAN_CTRL_STATE_...
    uint8_t ctrl_type;
} CAN_CTRL_STATE;
static_assert(sizeof(CAN_CTRL_STATE) == 4, "record layout");

// 29-bit acceptance filter of a handle (VYLAN_IOCTL_SET_HND_FILTER).
typedef struct CAN_HND_FILTER {
    uint32_t code;
    uint32_t inverted_mask;
    uint32_t kind;  // 1: 29-bit identifiers
} CAN_HND_FILTER;
static_assert(sizeof(CAN_HND_FILTER) == 12, "record layout");

// Bit stream of one frame as canFormatFrame lays it out. Bit n of a stream
// is bit n % 8 of byte n / 8; positions are bit numbers.
typedef struct FrameLayout {
    uint8_t bits[20];  // as sent, stuff bits included; 1 recessive
    uint8_t stuff_flags[20];  // 1: this bit is a stuff bit
    uint16_t crc;
    uint8_t bit_count;
    uint8_t pos_id;  // first identifier bit (after SOF)
    uint8_t pos_id_ext;  // first bit of the 18-bit identifier extension
    uint8_t pos_rtr;
    uint8_t pos_control;
    uint8_t pos_dlc;
    uint8_t pos_data[8];
    uint8_t pos_crc;
    uint8_t pos_crc_delimiter;
    uint8_t pos_ack;
    uint8_t pos_eof;
    uint8_t pos_intermission;
    uint8_t reserved[3];
} FrameLayout;
static_assert(sizeof(FrameLayout) == 64, "record layout");
static_assert(offsetof(FrameLayout, stuff_flags) == 20 && offsetof(FrameLayout, crc) == 40 &&
                  offsetof(FrameLayout, bit_count) == 42 && offsetof(FrameLayout, pos_id) == 43 &&
                  offsetof(FrameLayout, pos_dlc) == 47 && offsetof(FrameLayout, pos_data) == 48 &&
                  offsetof(FrameLayout, pos_crc) == 56 && offsetof(FrameLayout, pos_intermission) == 60,
              "record layout");

// Handle of an open net.
typedef int32_t VYLAN_HANDLE;
#define VYLAN_NO_HANDLE ((VYLAN_HANDLE)-1)

// Result of every entry point: VYLAN_SUCCESS or one of the codes below.
typedef uint32_t VYLAN_RESULT;

// Identifier flags and length-byte bits.
#define VYLAN_IDFLAG_29BIT ((int32_t)0x20000000)
#define VYLAN_EV_BASE ((int32_t)0x40000000)
#define VYLAN_LEN_DLC_MASK ((uint8_t)0x0F)
#define VYLAN_LEN_RTR ((uint8_t)0x10)
#define VYLAN_LEN_NO_BRS ((uint8_t)0x10)
#define VYLAN_LEN_INTERACTION ((uint8_t)0x20)
#define VYLAN_LEN_ERROR_RECORD ((uint8_t)0x40)
#define VYLAN_LEN_FD ((uint8_t)0x80)

// Event identifiers.
#define VYLAN_EV_CAN_ERROR ((int32_t)(VYLAN_EV_BASE + 0))  // controller state, data byte 1
#define VYLAN_EV_BAUD_CHANGE ((int32_t)(VYLAN_EV_BASE + 1))  // bytes 0-3 bit-rate word, 4-7 bit/s
#define VYLAN_EV_CAN_ERROR_EXT ((int32_t)(VYLAN_EV_BASE + 2))  // single CAN error
#define VYLAN_EV_BUSLOAD ((int32_t)(VYLAN_EV_BASE + 3))  // data: 64-bit bit counter
#define VYLAN_EV_CUSTOM_FIRST ((int32_t)(VYLAN_EV_BASE + 4))
#define VYLAN_EV_CUSTOM_LAST ((int32_t)(VYLAN_EV_BASE + 0xFF))

// Result codes.
#define VYLAN_SUCCESS ((VYLAN_RESULT)0)
#define VYLAN_NOT_IMPLEMENTED ((VYLAN_RESULT)1)
#define VYLAN_NET_NOT_FOUND ((VYLAN_RESULT)2)
#define VYLAN_INVALID_HANDLE ((VYLAN_RESULT)6)
#define VYLAN_WRONG_DEVICE_STATE ((VYLAN_RESULT)21)
#define VYLAN_HANDLE_FORCED_CLOSE ((VYLAN_RESULT)38)
#define VYLAN_NOT_SUPPORTED ((VYLAN_RESULT)50)
#define VYLAN_INVALID_PARAMETER ((VYLAN_RESULT)87)
#define VYLAN_OPERATION_ABORTED ((VYLAN_RESULT)995)
#define VYLAN_IO_INCOMPLETE ((VYLAN_RESULT)996)
#define VYLAN_IO_PENDING ((VYLAN_RESULT)997)
#define VYLAN_INSUFFICIENT_RESOURCES ((VYLAN_RESULT)1450)
#define VYLAN_RX_TIMEOUT ((VYLAN_RESULT)0xE0000001)
#define VYLAN_TX_TIMEOUT ((VYLAN_RESULT)0xE0000002)
#define VYLAN_TX_ERROR ((VYLAN_RESULT)0xE0000004)
#define VYLAN_CONTR_OFF_BUS ((VYLAN_RESULT)0xE0000005)
#define VYLAN_CONTR_BUSY ((VYLAN_RESULT)0xE0000006)
#define VYLAN_CONTR_WARN ((VYLAN_RESULT)0xE0000007)
#define VYLAN_NO_ID_ENABLED ((VYLAN_RESULT)0xE0000009)
#define VYLAN_ID_ALREADY_ENABLED ((VYLAN_RESULT)0xE000000A)
#define VYLAN_ID_NOT_ENABLED ((VYLAN_RESULT)0xE000000B)
#define VYLAN_INVALID_FIRMWARE ((VYLAN_RESULT)0xE000000D)
#define VYLAN_MESSAGE_LOST ((VYLAN_RESULT)0xE000000E)
#define VYLAN_INVALID_HARDWARE ((VYLAN_RESULT)0xE000000F)
#define VYLAN_PENDING_WRITE ((VYLAN_RESULT)0xE0000010)
#define VYLAN_PENDING_READ ((VYLAN_RESULT)0xE0000011)
#define VYLAN_INVALID_DRIVER ((VYLAN_RESULT)0xE0000012)
#define VYLAN_CONTR_ERR_PASSIVE ((VYLAN_RESULT)0xE0000016)
#define VYLAN_ERROR_NO_BAUDRATE ((VYLAN_RESULT)0xE0000017)
#define VYLAN_ERROR_LOM ((VYLAN_RESULT)0xE0000018)
#define VYLAN_SOCK_CONN_TIMEOUT ((VYLAN_RESULT)0xE0000080)
#define VYLAN_SOCK_CMD_TIMEOUT ((VYLAN_RESULT)0xE0000081)
#define VYLAN_SOCK_HOST_NOT_FOUND ((VYLAN_RESULT)0xE0000082)

// Open modes of canOpen.
#define VYLAN_MODE_NO_RTR ((uint32_t)0x10)  // no remote frames received
#define VYLAN_MODE_NO_DATA ((uint32_t)0x20)  // no data frames received
#define VYLAN_MODE_LISTEN_ONLY ((uint32_t)0x40)
#define VYLAN_MODE_NO_INTERACTION ((uint32_t)0x100)  // nothing sent by other handles of the net
#define VYLAN_MODE_MARK_INTERACTION ((uint32_t)0x200)  // frames of other handles carry VYLAN_LEN_INTERACTION
#define VYLAN_MODE_LOCAL_ECHO ((uint32_t)0x400)  // own frames and error records come back
#define VYLAN_MODE_TIMESTAMPED_TX ((uint32_t)0x20000)  // frames with a time stamp are sent at that time
#define VYLAN_MODE_FD ((uint32_t)0x40000)  // CMSG_X records, CAN FD frames
#define VYLAN_MODE_LIN ((uint32_t)0x08000000)
#define VYLAN_MODE_OBJECT ((uint32_t)0x10000000)  // frames taken per identifier, not queued
#define VYLAN_MODE_LIN_TX ((uint32_t)(VYLAN_MODE_LIN | VYLAN_MODE_OBJECT))
#define VYLAN_MODE_LIN_RX ((uint32_t)(VYLAN_MODE_LIN_TX | VYLAN_MODE_MARK_INTERACTION))
static_assert(VYLAN_MODE_LIN_TX == 0x18000000 && VYLAN_MODE_LIN_RX == 0x18000200, "record layout");

// Bit-rate word of canSetBaudrate and canGetBaudrate.
#define VYLAN_BAUD_BTR ((uint32_t)0x80000000)  // plus a controller bit-timing register value
#define VYLAN_BAUD_LISTEN_ONLY ((uint32_t)0x40000000)
#define VYLAN_BAUD_NUMERIC ((uint32_t)0x20000000)  // plus a rate in bit/s
#define VYLAN_BAUD_MASK ((uint32_t)0x0FFFFFFF)
#define VYLAN_NO_BAUDRATE ((uint32_t)0x7FFFFFFF)
#define VYLAN_BAUD_AUTO ((uint32_t)0x00FFFFFE)
#define VYLAN_BAUD_FD ((uint32_t)0x00FFFFFD)  // rates in the extended record

// Modes and flags of BitrateSettingRecord.
#define VYLAN_BITRATE_MODE_NONE ((int16_t)0)
#define VYLAN_BITRATE_MODE_INDEX ((int16_t)1)
#define VYLAN_BITRATE_MODE_BTR ((int16_t)2)
#define VYLAN_BITRATE_MODE_TIMING ((int16_t)3)
#define VYLAN_BITRATE_MODE_NUMERIC ((int16_t)4)
#define VYLAN_BITRATE_MODE_AUTO ((int16_t)5)
#define VYLAN_BITRATE_FLAG_FD ((uint16_t)0x0001)
#define VYLAN_BITRATE_FLAG_LISTEN_ONLY ((uint16_t)0x0002)
#define VYLAN_BITRATE_FLAG_BIT28 ((uint16_t)0x0004)  // bit 28 of the bit-rate word
#define VYLAN_BITRATE_FLAG_EXTRA ((uint16_t)0x0020)  // `extra` is valid
#define VYLAN_BITRATE_FLAG_NO_RETRANSMISSION ((uint16_t)0x0040)

// Feature bits of CAN_IF_STATUS::features.
#define VYLAN_FEATURE_TIMESTAMP ((uint16_t)0x0020)
#define VYLAN_FEATURE_LISTEN_ONLY ((uint16_t)0x0040)
#define VYLAN_FEATURE_ID_REGIONS ((uint16_t)0x0200)
#define VYLAN_FEATURE_SCHEDULING ((uint16_t)0x0400)
#define VYLAN_FEATURE_BUS_STATISTIC ((uint16_t)0x0800)
#define VYLAN_FEATURE_IRIGB ((uint16_t)0x2000)
#define VYLAN_FEATURE_CAN_FD ((uint16_t)0x8000)

// Further feature bits of CAN_IF_INFO::features (its low 16 bits are those above).
#define VYLAN_INFO_FEATURE_DAR ((uint32_t)0x00080000)  // retransmission mode word
#define VYLAN_INFO_FEATURE_FRAME_DAR ((uint32_t)0x00100000)  // frame-based retransmission
#define VYLAN_INFO_FEATURE_LIN ((uint32_t)0x08000000)

// Controller status byte of CAN_CTRL_STATE and of VYLAN_EV_CAN_ERROR.
#define VYLAN_CTRL_STATE_OK ((uint8_t)0x00)
#define VYLAN_CTRL_STATE_WARNING ((uint8_t)0x40)
#define VYLAN_CTRL_STATE_ERROR_PASSIVE ((uint8_t)0x80)
#define VYLAN_CTRL_STATE_BUS_OFF ((uint8_t)0xC0)

// Retransmission mode word (VYLAN_IOCTL_GET_DAR_MODE, VYLAN_IOCTL_SET_DAR_MODE).
#define VYLAN_DAR_NO_RETRY_ON_ARBITRATION ((uint32_t)0x1)
#define VYLAN_DAR_NO_RETRY_ON_ERROR ((uint32_t)0x2)

// canIoctl commands, with the argument each takes.
#define VYLAN_IOCTL_FLUSH_RX_FIFO ((uint32_t)1)  // none
#define VYLAN_IOCTL_SET_29BIT_MASK ((uint32_t)5)  // uint32_t
#define VYLAN_IOCTL_GET_SERIAL ((uint32_t)6)  // uint32_t out
#define VYLAN_IOCTL_GET_TIMESTAMP_FREQ ((uint32_t)7)  // uint64_t out
#define VYLAN_IOCTL_GET_TIMESTAMP ((uint32_t)8)  // uint64_t out
#define VYLAN_IOCTL_ABORT_RX ((uint32_t)9)  // none
#define VYLAN_IOCTL_ABORT_TX ((uint32_t)10)  // none
#define VYLAN_IOCTL_SET_RX_TIMEOUT ((uint32_t)11)  // int32_t ms
#define VYLAN_IOCTL_SET_TX_TIMEOUT ((uint32_t)12)  // int32_t ms
#define VYLAN_IOCTL_TX_OBJ_CREATE ((uint32_t)13)  // CMSG
#define VYLAN_IOCTL_TX_OBJ_AUTOANSWER_ON ((uint32_t)14)  // CMSG
#define VYLAN_IOCTL_TX_OBJ_UPDATE ((uint32_t)16)  // CMSG
#define VYLAN_IOCTL_TX_OBJ_DESTROY ((uint32_t)17)  // CMSG
#define VYLAN_IOCTL_GET_BUS_STATISTIC ((uint32_t)24)  // CAN_BUS_STATISTIC out, null clears
#define VYLAN_IOCTL_GET_CTRL_STATUS ((uint32_t)25)  // CAN_CTRL_STATE out
#define VYLAN_IOCTL_GET_BITRATE_DETAILS ((uint32_t)26)  // BitrateDetails out
#define VYLAN_IOCTL_SET_HND_FILTER ((uint32_t)28)  // CAN_HND_FILTER
#define VYLAN_IOCTL_GET_INFO ((uint32_t)29)  // CAN_IF_INFO in/out
#define VYLAN_IOCTL_GET_TDC ((uint32_t)64)  // uint32_t out: transceiver delay compensation
#define VYLAN_IOCTL_SET_LIN_PULLUP ((uint32_t)66)  // uint32_t: 1 commander pull-up on, 0 off
#define VYLAN_IOCTL_GET_DAR_MODE ((uint32_t)68)  // uint32_t out
#define VYLAN_IOCTL_SET_DAR_MODE ((uint32_t)69)  // uint32_t
#define VYLAN_IOCTL_AUTOANSWER_UPDATE ((uint32_t)0x8001)  // CMSG: new data of the automatic answer
#define VYLAN_IOCTL_AUTOANSWER_ID ((uint32_t)0x8002)  // int32_t identifier of the automatic answer

// Error-injection unit commands; their records belong to the unit's tool.
#define TVX_CREATE ((uint32_t)32)
#define TVX_STATUS ((uint32_t)34)
#define TVX_CONFIGURE ((uint32_t)35)
#define TVX_START ((uint32_t)36)
#define TVX_STOP ((uint32_t)37)
#define TVX_TRIGGER_NOW ((uint32_t)38)

// Entry points. Counts are in/out: records offered, records done. The
// `overlapped` argument of the blocking calls is always null here.
#define VYLAN_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

VYLAN_API VYLAN_RESULT canOpen(int32_t net, uint32_t mode, int32_t txqueuesize, int32_t rxqueuesize, int32_t txtimeout,
                               int32_t rxtimeout, VYLAN_HANDLE* handle);
VYLAN_API VYLAN_RESULT canClose(VYLAN_HANDLE handle);

VYLAN_API VYLAN_RESULT canSetBaudrate(VYLAN_HANDLE handle, uint32_t baud);
VYLAN_API VYLAN_RESULT canGetBaudrate(VYLAN_HANDLE handle, uint32_t* baud);
VYLAN_API VYLAN_RESULT canSetBaudrateX(VYLAN_HANDLE handle, const BitrateSettingRecord* baud);
VYLAN_API VYLAN_RESULT canGetBaudrateX(VYLAN_HANDLE handle, BitrateSettingRecord* baud);

VYLAN_API VYLAN_RESULT canIdAdd(VYLAN_HANDLE handle, int32_t id);
VYLAN_API VYLAN_RESULT canIdDelete(VYLAN_HANDLE handle, int32_t id);
VYLAN_API VYLAN_RESULT canIdRegionAdd(VYLAN_HANDLE handle, int32_t idStart, int32_t* idCount);
VYLAN_API VYLAN_RESULT canIdRegionDelete(VYLAN_HANDLE handle, int32_t idStart, int32_t* idCount);

VYLAN_API VYLAN_RESULT canRead(VYLAN_HANDLE handle, CMSG* msg, int32_t* len, void* overlapped);
VYLAN_API VYLAN_RESULT canReadT(VYLAN_HANDLE handle, CMSG_T* msg, int32_t* len, void* overlapped);
VYLAN_API VYLAN_RESULT canReadX(VYLAN_HANDLE handle, CMSG_X* msg, int32_t* len, void* overlapped);
VYLAN_API VYLAN_RESULT canTake(VYLAN_HANDLE handle, CMSG* msg, int32_t* len);
VYLAN_API VYLAN_RESULT canTakeT(VYLAN_HANDLE handle, CMSG_T* msg, int32_t* len);
VYLAN_API VYLAN_RESULT canTakeX(VYLAN_HANDLE handle, CMSG_X* msg, int32_t* len);

VYLAN_API VYLAN_RESULT canWrite(VYLAN_HANDLE handle, const CMSG* msg, int32_t* len, void* overlapped);
VYLAN_API VYLAN_RESULT canWriteT(VYLAN_HANDLE handle, const CMSG_T* msg, int32_t* len, void* overlapped);
VYLAN_API VYLAN_RESULT canWriteX(VYLAN_HANDLE handle, const CMSG_X* msg, int32_t* len, void* overlapped);
VYLAN_API VYLAN_RESULT canSend(VYLAN_HANDLE handle, const CMSG* msg, int32_t* len);
VYLAN_API VYLAN_RESULT canSendT(VYLAN_HANDLE handle, const CMSG_T* msg, int32_t* len);
VYLAN_API VYLAN_RESULT canSendX(VYLAN_HANDLE handle, const CMSG_X* msg, int32_t* len);

VYLAN_API VYLAN_RESULT canStatus(VYLAN_HANDLE handle, CAN_IF_STATUS* status);
VYLAN_API VYLAN_RESULT canIoctl(VYLAN_HANDLE handle, uint32_t ulCmd, void* pArg);

// Texts: `kind` 1 gives the code's name ("VYLAN_RX_TIMEOUT"); `size` counts
// the buffer's bytes, terminating zero included.
VYLAN_API VYLAN_RESULT canFormatError(VYLAN_RESULT error, uint32_t kind, char* buffer, uint32_t size);
VYLAN_API VYLAN_RESULT canFormatEvent(const CMSG* event, char* buffer, uint32_t size);
// `code` 0 lays out the frame as it is; another value asks for an error in
// the field it names.
VYLAN_API VYLAN_RESULT canFormatFrame(const CMSG* msg, FrameLayout* layout, uint32_t code);

// Entry-point types for programs that bind the library by name.
typedef VYLAN_RESULT (*PFN_canOpen)(int32_t net, uint32_t mode, int32_t txqueuesize, int32_t rxqueuesize,
                                    int32_t txtimeout, int32_t rxtimeout, VYLAN_HANDLE* handle);
typedef VYLAN_RESULT (*PFN_canClose)(VYLAN_HANDLE handle);
typedef VYLAN_RESULT (*PFN_canSetBaudrate)(VYLAN_HANDLE handle, uint32_t baud);
typedef VYLAN_RESULT (*PFN_canGetBaudrate)(VYLAN_HANDLE handle, uint32_t* baud);
typedef VYLAN_RESULT (*PFN_canSetBaudrateX)(VYLAN_HANDLE handle, const BitrateSettingRecord* baud);
typedef VYLAN_RESULT (*PFN_canGetBaudrateX)(VYLAN_HANDLE handle, BitrateSettingRecord* baud);
typedef VYLAN_RESULT (*PFN_canIdAdd)(VYLAN_HANDLE handle, int32_t id);
typedef VYLAN_RESULT (*PFN_canIdDelete)(VYLAN_HANDLE handle, int32_t id);
typedef VYLAN_RESULT (*PFN_canIdRegionAdd)(VYLAN_HANDLE handle, int32_t idStart, int32_t* idCount);
typedef VYLAN_RESULT (*PFN_canIdRegionDelete)(VYLAN_HANDLE handle, int32_t idStart, int32_t* idCount);
typedef VYLAN_RESULT (*PFN_canRead)(VYLAN_HANDLE handle, CMSG* msg, int32_t* len, void* overlapped);
typedef VYLAN_RESULT (*PFN_canReadT)(VYLAN_HANDLE handle, CMSG_T* msg, int32_t* len, void* overlapped);
typedef VYLAN_RESULT (*PFN_canReadX)(VYLAN_HANDLE handle, CMSG_X* msg, int32_t* len, void* overlapped);
typedef VYLAN_RESULT (*PFN_canTake)(VYLAN_HANDLE handle, CMSG* msg, int32_t* len);
typedef VYLAN_RESULT (*PFN_canTakeT)(VYLAN_HANDLE handle, CMSG_T* msg, int32_t* len);
typedef VYLAN_RESULT (*PFN_canTakeX)(VYLAN_HANDLE handle, CMSG_X* msg, int32_t* len);
typedef VYLAN_RESULT (*PFN_canWrite)(VYLAN_HANDLE handle, const CMSG* msg, int32_t* len, void* overlapped);
typedef VYLAN_RESULT (*PFN_canWriteT)(VYLAN_HANDLE handle, const CMSG_T* msg, int32_t* len, void* overlapped);
typedef VYLAN_RESULT (*PFN_canWriteX)(VYLAN_HANDLE handle, const CMSG_X* msg, int32_t* len, void* overlapped);
typedef VYLAN_RESULT (*PFN_canSend)(VYLAN_HANDLE handle, const CMSG* msg, int32_t* len);
typedef VYLAN_RESULT (*PFN_canSendT)(VYLAN_HANDLE handle, const CMSG_T* msg, int32_t* len);
typedef VYLAN_RESULT (*PFN_canSendX)(VYLAN_HANDLE handle, const CMSG_X* msg, int32_t* len);
typedef VYLAN_RESULT (*PFN_canStatus)(VYLAN_HANDLE handle, CAN_IF_STATUS* status);
typedef VYLAN_RESULT (*PFN_canIoctl)(VYLAN_HANDLE handle, uint32_t ulCmd, void* pArg);
typedef VYLAN_RESULT (*PFN_canFormatError)(VYLAN_RESULT error, uint32_t kind, char* buffer, uint32_t size);
typedef VYLAN_RESULT (*PFN_canFormatEvent)(const CMSG* event, char* buffer, uint32_t size);
typedef VYLAN_RESULT (*PFN_canFormatFrame)(const CMSG* msg, FrameLayout* layout, uint32_t code);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // VYLAN_VYLAN_H
