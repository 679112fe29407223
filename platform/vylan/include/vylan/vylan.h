#pragma once

// The VYLAN library's interface: frame records, result codes, open modes,
// I/O-control commands, the records they carry and the entry points. Records
// cross the library boundary and the driver host's socket, so their layout is
// fixed to the byte; multi-byte fields are little-endian (host order).

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "VYLAN records are little-endian");

#pragma pack(push, 1)

// Classic frame record.
struct CMSG {
    int32_t id;  // bit 29: 29-bit identifier, bit 30: event
    uint8_t len;  // bits 0-3 DLC, 4 RTR (no BRS on FD), 5 interaction, 6 error record, 7 CAN FD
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

// The records below are naturally aligned; the assertions pin their layout.

// Status record of canStatus.
struct CAN_IF_STATUS {
    uint16_t hardware;  // versions: major << 12 | minor << 8 | patch
    uint16_t firmware;
    uint16_t driver;
    uint16_t dll;  // the VYLAN library's own version
    uint32_t boardstatus;
    char boardid[14];  // zero-terminated board name
    uint16_t features;  // VYLAN_FEATURE_...
};
static_assert(sizeof(CAN_IF_STATUS) == 28);
static_assert(offsetof(CAN_IF_STATUS, firmware) == 2 && offsetof(CAN_IF_STATUS, driver) == 4 &&
              offsetof(CAN_IF_STATUS, dll) == 6 && offsetof(CAN_IF_STATUS, boardstatus) == 8 &&
              offsetof(CAN_IF_STATUS, boardid) == 12 && offsetof(CAN_IF_STATUS, features) == 26);

// Bit timing of one phase (mode VYLAN_BITRATE_MODE_TIMING).
struct BitTiming {
    uint16_t prescaler;
    uint16_t tseg1;
    uint16_t tseg2;
    uint16_t sjw;
};
static_assert(sizeof(BitTiming) == 8);

// One phase of an extended bit-rate record: a table index, register value
// or rate in bit/s in `value`, or the bit timing, by the record's mode.
union BitrateValue {
    uint32_t value;
    BitTiming timing;
};
static_assert(sizeof(BitrateValue) == 8);

// Extended bit-rate record of canSetBaudrateX and canGetBaudrateX.
struct BitrateSettingRecord {
    int16_t mode;  // VYLAN_BITRATE_MODE_...
    uint16_t flags;  // VYLAN_BITRATE_FLAG_...
    uint8_t extra[4];  // with VYLAN_BITRATE_FLAG_EXTRA: selector and three 7-bit values, else 0
    BitrateValue nominal;
    BitrateValue data;  // CAN FD data phase
};
static_assert(sizeof(BitrateSettingRecord) == 24);
static_assert(offsetof(BitrateSettingRecord, flags) == 2 && offsetof(BitrateSettingRecord, extra) == 4 &&
              offsetof(BitrateSettingRecord, nominal) == 8 && offsetof(BitrateSettingRecord, data) == 16);

// Bit-rate details (VYLAN_IOCTL_GET_BITRATE_DETAILS).
struct BitrateDetails {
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
};
static_assert(sizeof(BitrateDetails) == 40);
static_assert(offsetof(BitrateDetails, valid) == 4 && offsetof(BitrateDetails, rate) == 8 &&
              offsetof(BitrateDetails, clock) == 12 && offsetof(BitrateDetails, ctrl_type) == 16 &&
              offsetof(BitrateDetails, tq_pre_sp) == 17 && offsetof(BitrateDetails, error) == 20 &&
              offsetof(BitrateDetails, flags) == 24 && offsetof(BitrateDetails, rate_d) == 28 &&
              offsetof(BitrateDetails, tq_pre_sp_d) == 32 && offsetof(BitrateDetails, mode) == 35 &&
              offsetof(BitrateDetails, change_pending) == 36);

// Interface information (VYLAN_IOCTL_GET_INFO). Callers zero it first.
struct CAN_IF_INFO {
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
};
static_assert(sizeof(CAN_IF_INFO) == 256);
static_assert(offsetof(CAN_IF_INFO, features) == 8 && offsetof(CAN_IF_INFO, boardword) == 12 &&
              offsetof(CAN_IF_INFO, timestamp_freq) == 16 && offsetof(CAN_IF_INFO, ctrl_clock) == 24 &&
              offsetof(CAN_IF_INFO, ctrl_type) == 28 && offsetof(CAN_IF_INFO, nets) == 29 &&
              offsetof(CAN_IF_INFO, first_net) == 30 && offsetof(CAN_IF_INFO, transceiver) == 31 &&
              offsetof(CAN_IF_INFO, boardstatus) == 32 && offsetof(CAN_IF_INFO, firmware2) == 34 &&
              offsetof(CAN_IF_INFO, boardid) == 36 && offsetof(CAN_IF_INFO, variant) == 68 &&
              offsetof(CAN_IF_INFO, drv_build) == 84 && offsetof(CAN_IF_INFO, dll_build) == 148 &&
              offsetof(CAN_IF_INFO, open_handles) == 212 && offsetof(CAN_IF_INFO, timestamp_freq_now) == 216);

// Bus statistics (VYLAN_IOCTL_GET_BUS_STATISTIC); a null argument clears
// the net's statistics for every application.
struct CAN_BUS_STATISTIC {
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
};
static_assert(sizeof(CAN_BUS_STATISTIC) == 80);
static_assert(offsetof(CAN_BUS_STATISTIC, rx_std_data) == 8 && offsetof(CAN_BUS_STATISTIC, tx_std_data) == 24 &&
              offsetof(CAN_BUS_STATISTIC, ctrl_ovr) == 40 && offsetof(CAN_BUS_STATISTIC, fifo_ovr) == 44 &&
              offsetof(CAN_BUS_STATISTIC, err_frames) == 48 && offsetof(CAN_BUS_STATISTIC, rx_bytes) == 52 &&
              offsetof(CAN_BUS_STATISTIC, tx_bytes) == 56 && offsetof(CAN_BUS_STATISTIC, aborted_frames) == 60 &&
              offsetof(CAN_BUS_STATISTIC, rx_fd_frames) == 64 && offsetof(CAN_BUS_STATISTIC, tx_fd_frames) == 68 &&
              offsetof(CAN_BUS_STATISTIC, bit_count) == 72);

// Controller state (VYLAN_IOCTL_GET_CTRL_STATUS).
struct CAN_CTRL_STATE {
    uint8_t rcv_err_counter;
    uint8_t xmit_err_counter;
    uint8_t status;  // VYLAN_CTRL_STATE_...
    uint8_t ctrl_type;
};
static_assert(sizeof(CAN_CTRL_STATE) == 4);

// 29-bit acceptance filter of a handle (VYLAN_IOCTL_SET_HND_FILTER).
struct CAN_HND_FILTER {
    uint32_t code;
    uint32_t inverted_mask;
    uint32_t kind;  // 1: 29-bit identifiers
};
static_assert(sizeof(CAN_HND_FILTER) == 12);

// Bit stream of one frame as canFormatFrame lays it out. Bit n of a stream
// is bit n % 8 of byte n / 8; positions are bit numbers.
struct FrameLayout {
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
};
static_assert(sizeof(FrameLayout) == 64);
static_assert(offsetof(FrameLayout, stuff_flags) == 20 && offsetof(FrameLayout, crc) == 40 &&
              offsetof(FrameLayout, bit_count) == 42 && offsetof(FrameLayout, pos_id) == 43 &&
              offsetof(FrameLayout, pos_dlc) == 47 && offsetof(FrameLayout, pos_data) == 48 &&
              offsetof(FrameLayout, pos_crc) == 56 && offsetof(FrameLayout, pos_intermission) == 60);

// Handle of an open net.
using VYLAN_HANDLE = int32_t;
constexpr VYLAN_HANDLE VYLAN_NO_HANDLE = -1;

// Result of every entry point: VYLAN_SUCCESS or one of the codes below.
using VYLAN_RESULT = uint32_t;

// Identifier flags and length-byte bits.
constexpr int32_t VYLAN_IDFLAG_29BIT = 0x20000000;
constexpr int32_t VYLAN_EV_BASE = 0x40000000;
constexpr uint8_t VYLAN_LEN_DLC_MASK = 0x0F;
constexpr uint8_t VYLAN_LEN_RTR = 0x10;
constexpr uint8_t VYLAN_LEN_NO_BRS = 0x10;
constexpr uint8_t VYLAN_LEN_INTERACTION = 0x20;
constexpr uint8_t VYLAN_LEN_ERROR_RECORD = 0x40;
constexpr uint8_t VYLAN_LEN_FD = 0x80;

// Event identifiers.
constexpr int32_t VYLAN_EV_CAN_ERROR = VYLAN_EV_BASE + 0;  // controller state, data byte 1
constexpr int32_t VYLAN_EV_BAUD_CHANGE = VYLAN_EV_BASE + 1;  // bytes 0-3 bit-rate word, 4-7 bit/s
constexpr int32_t VYLAN_EV_CAN_ERROR_EXT = VYLAN_EV_BASE + 2;  // single CAN error
constexpr int32_t VYLAN_EV_BUSLOAD = VYLAN_EV_BASE + 3;  // data: 64-bit bit counter
constexpr int32_t VYLAN_EV_CUSTOM_FIRST = VYLAN_EV_BASE + 4;
constexpr int32_t VYLAN_EV_CUSTOM_LAST = VYLAN_EV_BASE + 0xFF;

// Result codes.
constexpr VYLAN_RESULT VYLAN_SUCCESS = 0;
constexpr VYLAN_RESULT VYLAN_NOT_IMPLEMENTED = 1;
constexpr VYLAN_RESULT VYLAN_NET_NOT_FOUND = 2;
constexpr VYLAN_RESULT VYLAN_INVALID_HANDLE = 6;
constexpr VYLAN_RESULT VYLAN_WRONG_DEVICE_STATE = 21;
constexpr VYLAN_RESULT VYLAN_HANDLE_FORCED_CLOSE = 38;
constexpr VYLAN_RESULT VYLAN_NOT_SUPPORTED = 50;
constexpr VYLAN_RESULT VYLAN_INVALID_PARAMETER = 87;
constexpr VYLAN_RESULT VYLAN_OPERATION_ABORTED = 995;
constexpr VYLAN_RESULT VYLAN_IO_INCOMPLETE = 996;
constexpr VYLAN_RESULT VYLAN_IO_PENDING = 997;
constexpr VYLAN_RESULT VYLAN_INSUFFICIENT_RESOURCES = 1450;
constexpr VYLAN_RESULT VYLAN_RX_TIMEOUT = 0xE0000001;
constexpr VYLAN_RESULT VYLAN_TX_TIMEOUT = 0xE0000002;
constexpr VYLAN_RESULT VYLAN_TX_ERROR = 0xE0000004;
constexpr VYLAN_RESULT VYLAN_CONTR_OFF_BUS = 0xE0000005;
constexpr VYLAN_RESULT VYLAN_CONTR_BUSY = 0xE0000006;
constexpr VYLAN_RESULT VYLAN_CONTR_WARN = 0xE0000007;
constexpr VYLAN_RESULT VYLAN_NO_ID_ENABLED = 0xE0000009;
constexpr VYLAN_RESULT VYLAN_ID_ALREADY_ENABLED = 0xE000000A;
constexpr VYLAN_RESULT VYLAN_ID_NOT_ENABLED = 0xE000000B;
constexpr VYLAN_RESULT VYLAN_INVALID_FIRMWARE = 0xE000000D;
constexpr VYLAN_RESULT VYLAN_MESSAGE_LOST = 0xE000000E;
constexpr VYLAN_RESULT VYLAN_INVALID_HARDWARE = 0xE000000F;
constexpr VYLAN_RESULT VYLAN_PENDING_WRITE = 0xE0000010;
constexpr VYLAN_RESULT VYLAN_PENDING_READ = 0xE0000011;
constexpr VYLAN_RESULT VYLAN_INVALID_DRIVER = 0xE0000012;
constexpr VYLAN_RESULT VYLAN_CONTR_ERR_PASSIVE = 0xE0000016;
constexpr VYLAN_RESULT VYLAN_ERROR_NO_BAUDRATE = 0xE0000017;
constexpr VYLAN_RESULT VYLAN_ERROR_LOM = 0xE0000018;
constexpr VYLAN_RESULT VYLAN_SOCK_CONN_TIMEOUT = 0xE0000080;
constexpr VYLAN_RESULT VYLAN_SOCK_CMD_TIMEOUT = 0xE0000081;
constexpr VYLAN_RESULT VYLAN_SOCK_HOST_NOT_FOUND = 0xE0000082;

// Open modes of canOpen.
constexpr uint32_t VYLAN_MODE_NO_RTR = 0x10;  // no remote frames received
constexpr uint32_t VYLAN_MODE_NO_DATA = 0x20;  // no data frames received
constexpr uint32_t VYLAN_MODE_LISTEN_ONLY = 0x40;
constexpr uint32_t VYLAN_MODE_NO_INTERACTION = 0x100;  // nothing sent by other handles of the net
constexpr uint32_t VYLAN_MODE_MARK_INTERACTION = 0x200;  // frames of other handles carry VYLAN_LEN_INTERACTION
constexpr uint32_t VYLAN_MODE_LOCAL_ECHO = 0x400;  // own frames and error records come back
constexpr uint32_t VYLAN_MODE_TIMESTAMPED_TX = 0x20000;  // frames with a time stamp are sent at that time
constexpr uint32_t VYLAN_MODE_FD = 0x40000;  // CMSG_X records, CAN FD frames
constexpr uint32_t VYLAN_MODE_LIN = 0x08000000;
constexpr uint32_t VYLAN_MODE_OBJECT = 0x10000000;  // frames taken per identifier, not queued
constexpr uint32_t VYLAN_MODE_LIN_TX = VYLAN_MODE_LIN | VYLAN_MODE_OBJECT;
constexpr uint32_t VYLAN_MODE_LIN_RX = VYLAN_MODE_LIN_TX | VYLAN_MODE_MARK_INTERACTION;
static_assert(VYLAN_MODE_LIN_TX == 0x18000000 && VYLAN_MODE_LIN_RX == 0x18000200);

// Bit-rate word of canSetBaudrate and canGetBaudrate.
constexpr uint32_t VYLAN_BAUD_BTR = 0x80000000;  // plus a controller bit-timing register value
constexpr uint32_t VYLAN_BAUD_LISTEN_ONLY = 0x40000000;
constexpr uint32_t VYLAN_BAUD_NUMERIC = 0x20000000;  // plus a rate in bit/s
constexpr uint32_t VYLAN_BAUD_MASK = 0x0FFFFFFF;
constexpr uint32_t VYLAN_NO_BAUDRATE = 0x7FFFFFFF;
constexpr uint32_t VYLAN_BAUD_AUTO = 0x00FFFFFE;
constexpr uint32_t VYLAN_BAUD_FD = 0x00FFFFFD;  // rates in the extended record

// Modes and flags of BitrateSettingRecord.
constexpr int16_t VYLAN_BITRATE_MODE_NONE = 0;
constexpr int16_t VYLAN_BITRATE_MODE_INDEX = 1;
constexpr int16_t VYLAN_BITRATE_MODE_BTR = 2;
constexpr int16_t VYLAN_BITRATE_MODE_TIMING = 3;
constexpr int16_t VYLAN_BITRATE_MODE_NUMERIC = 4;
constexpr int16_t VYLAN_BITRATE_MODE_AUTO = 5;
constexpr uint16_t VYLAN_BITRATE_FLAG_FD = 0x0001;
constexpr uint16_t VYLAN_BITRATE_FLAG_LISTEN_ONLY = 0x0002;
constexpr uint16_t VYLAN_BITRATE_FLAG_BIT28 = 0x0004;  // bit 28 of the bit-rate word
constexpr uint16_t VYLAN_BITRATE_FLAG_EXTRA = 0x0020;  // `extra` is valid
constexpr uint16_t VYLAN_BITRATE_FLAG_NO_RETRANSMISSION = 0x0040;

// Feature bits of CAN_IF_STATUS::features.
constexpr uint16_t VYLAN_FEATURE_TIMESTAMP = 0x0020;
constexpr uint16_t VYLAN_FEATURE_LISTEN_ONLY = 0x0040;
constexpr uint16_t VYLAN_FEATURE_ID_REGIONS = 0x0200;
constexpr uint16_t VYLAN_FEATURE_SCHEDULING = 0x0400;
constexpr uint16_t VYLAN_FEATURE_BUS_STATISTIC = 0x0800;
constexpr uint16_t VYLAN_FEATURE_IRIGB = 0x2000;
constexpr uint16_t VYLAN_FEATURE_CAN_FD = 0x8000;

// Further feature bits of CAN_IF_INFO::features (its low 16 bits are those above).
constexpr uint32_t VYLAN_INFO_FEATURE_DAR = 0x00080000;  // retransmission mode word
constexpr uint32_t VYLAN_INFO_FEATURE_FRAME_DAR = 0x00100000;  // frame-based retransmission
constexpr uint32_t VYLAN_INFO_FEATURE_LIN = 0x08000000;

// Controller status byte of CAN_CTRL_STATE and of VYLAN_EV_CAN_ERROR.
constexpr uint8_t VYLAN_CTRL_STATE_OK = 0x00;
constexpr uint8_t VYLAN_CTRL_STATE_WARNING = 0x40;
constexpr uint8_t VYLAN_CTRL_STATE_ERROR_PASSIVE = 0x80;
constexpr uint8_t VYLAN_CTRL_STATE_BUS_OFF = 0xC0;

// Retransmission mode word (VYLAN_IOCTL_GET_DAR_MODE, VYLAN_IOCTL_SET_DAR_MODE).
constexpr uint32_t VYLAN_DAR_NO_RETRY_ON_ARBITRATION = 0x1;
constexpr uint32_t VYLAN_DAR_NO_RETRY_ON_ERROR = 0x2;

// canIoctl commands, with the argument each takes.
constexpr uint32_t VYLAN_IOCTL_FLUSH_RX_FIFO = 1;  // none
constexpr uint32_t VYLAN_IOCTL_SET_29BIT_MASK = 5;  // uint32_t
constexpr uint32_t VYLAN_IOCTL_GET_SERIAL = 6;  // uint32_t out
constexpr uint32_t VYLAN_IOCTL_GET_TIMESTAMP_FREQ = 7;  // uint64_t out
constexpr uint32_t VYLAN_IOCTL_GET_TIMESTAMP = 8;  // uint64_t out
constexpr uint32_t VYLAN_IOCTL_ABORT_RX = 9;  // none
constexpr uint32_t VYLAN_IOCTL_ABORT_TX = 10;  // none
constexpr uint32_t VYLAN_IOCTL_SET_RX_TIMEOUT = 11;  // int32_t ms
constexpr uint32_t VYLAN_IOCTL_SET_TX_TIMEOUT = 12;  // int32_t ms
constexpr uint32_t VYLAN_IOCTL_TX_OBJ_CREATE = 13;  // CMSG
constexpr uint32_t VYLAN_IOCTL_TX_OBJ_AUTOANSWER_ON = 14;  // CMSG
constexpr uint32_t VYLAN_IOCTL_TX_OBJ_UPDATE = 16;  // CMSG
constexpr uint32_t VYLAN_IOCTL_TX_OBJ_DESTROY = 17;  // CMSG
constexpr uint32_t VYLAN_IOCTL_GET_BUS_STATISTIC = 24;  // CAN_BUS_STATISTIC out, null clears
constexpr uint32_t VYLAN_IOCTL_GET_CTRL_STATUS = 25;  // CAN_CTRL_STATE out
constexpr uint32_t VYLAN_IOCTL_GET_BITRATE_DETAILS = 26;  // BitrateDetails out
constexpr uint32_t VYLAN_IOCTL_SET_HND_FILTER = 28;  // CAN_HND_FILTER
constexpr uint32_t VYLAN_IOCTL_GET_INFO = 29;  // CAN_IF_INFO in/out
constexpr uint32_t VYLAN_IOCTL_GET_TDC = 64;  // uint32_t out: transceiver delay compensation
constexpr uint32_t VYLAN_IOCTL_SET_LIN_PULLUP = 66;  // uint32_t: 1 commander pull-up on, 0 off
constexpr uint32_t VYLAN_IOCTL_GET_DAR_MODE = 68;  // uint32_t out
constexpr uint32_t VYLAN_IOCTL_SET_DAR_MODE = 69;  // uint32_t
constexpr uint32_t VYLAN_IOCTL_AUTOANSWER_UPDATE = 0x8001;  // CMSG: new data of the automatic answer
constexpr uint32_t VYLAN_IOCTL_AUTOANSWER_ID = 0x8002;  // int32_t identifier of the automatic answer

// Error-injection unit commands; their records belong to the unit's tool.
constexpr uint32_t TVX_CREATE = 32;
constexpr uint32_t TVX_STATUS = 34;
constexpr uint32_t TVX_CONFIGURE = 35;
constexpr uint32_t TVX_START = 36;
constexpr uint32_t TVX_STOP = 37;
constexpr uint32_t TVX_TRIGGER_NOW = 38;

// Entry points. Counts are in/out: records offered, records done. The
// `overlapped` argument of the blocking calls is always null here.
#define VYLAN_API __attribute__((visibility("default")))

extern "C" {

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

}  // extern "C"

// Entry-point types for programs that bind the library by name.
using PFN_canOpen = decltype(&canOpen);
using PFN_canClose = decltype(&canClose);
using PFN_canSetBaudrate = decltype(&canSetBaudrate);
using PFN_canGetBaudrate = decltype(&canGetBaudrate);
using PFN_canSetBaudrateX = decltype(&canSetBaudrateX);
using PFN_canGetBaudrateX = decltype(&canGetBaudrateX);
using PFN_canIdAdd = decltype(&canIdAdd);
using PFN_canIdDelete = decltype(&canIdDelete);
using PFN_canIdRegionAdd = decltype(&canIdRegionAdd);
using PFN_canIdRegionDelete = decltype(&canIdRegionDelete);
using PFN_canRead = decltype(&canRead);
using PFN_canReadT = decltype(&canReadT);
using PFN_canReadX = decltype(&canReadX);
using PFN_canTake = decltype(&canTake);
using PFN_canTakeT = decltype(&canTakeT);
using PFN_canTakeX = decltype(&canTakeX);
using PFN_canWrite = decltype(&canWrite);
using PFN_canWriteT = decltype(&canWriteT);
using PFN_canWriteX = decltype(&canWriteX);
using PFN_canSend = decltype(&canSend);
using PFN_canSendT = decltype(&canSendT);
using PFN_canSendX = decltype(&canSendX);
using PFN_canStatus = decltype(&canStatus);
using PFN_canIoctl = decltype(&canIoctl);
using PFN_canFormatError = decltype(&canFormatError);
using PFN_canFormatEvent = decltype(&canFormatEvent);
using PFN_canFormatFrame = decltype(&canFormatFrame);
