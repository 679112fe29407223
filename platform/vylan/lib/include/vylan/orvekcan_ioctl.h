#pragma once

#include "vylan/vylan.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The control codes of the virtual CAN driver's device: device type 0x8000,
// buffered, any access. libvylan sends them, the driver's dispatch answers
// them. Codes that share one name in the driver's table carry the node
// sub-code they pass on (IOCTL_ORVEKCAN_BOARD_CTL_<sub-code>).
namespace orvekcan {

constexpr uint32_t ctlCode(uint32_t function)
{
    return (0x8000u << 16) | (function << 2);
}

constexpr uint32_t IOCTL_ORVEKCAN_ID_ENABLE = ctlCode(0x802);
constexpr uint32_t IOCTL_ORVEKCAN_SET_BAUDRATE = ctlCode(0x803);
constexpr uint32_t IOCTL_ORVEKCAN_SET_MODE = ctlCode(0x804);
constexpr uint32_t IOCTL_ORVEKCAN_SET_TIMEOUTS = ctlCode(0x805);
constexpr uint32_t IOCTL_ORVEKCAN_SEND = ctlCode(0x806);
constexpr uint32_t IOCTL_ORVEKCAN_WRITE = ctlCode(0x807);
constexpr uint32_t IOCTL_ORVEKCAN_TAKE = ctlCode(0x80A);
constexpr uint32_t IOCTL_ORVEKCAN_READ = ctlCode(0x80B);
constexpr uint32_t IOCTL_ORVEKCAN_SET_QUEUE_SIZES = ctlCode(0x80F);
constexpr uint32_t IOCTL_ORVEKCAN_GET_BAUDRATE = ctlCode(0x812);
constexpr uint32_t IOCTL_ORVEKCAN_FLUSH_RX = ctlCode(0x814);
constexpr uint32_t IOCTL_ORVEKCAN_GET_RX_COUNT = ctlCode(0x815);
constexpr uint32_t IOCTL_ORVEKCAN_GET_RX_TIMEOUT = ctlCode(0x816);
constexpr uint32_t IOCTL_ORVEKCAN_GET_TX_TIMEOUT = ctlCode(0x817);
constexpr uint32_t IOCTL_ORVEKCAN_SET_29BIT_MASK = ctlCode(0x818);
constexpr uint32_t IOCTL_ORVEKCAN_GET_CARD_WORD = ctlCode(0x819);
constexpr uint32_t IOCTL_ORVEKCAN_TAKE_T = ctlCode(0x81A);
constexpr uint32_t IOCTL_ORVEKCAN_READ_T = ctlCode(0x81B);
constexpr uint32_t IOCTL_ORVEKCAN_SET_TIMEOUTS_2 = ctlCode(0x81C);
constexpr uint32_t IOCTL_ORVEKCAN_ID_REGION = ctlCode(0x81D);
constexpr uint32_t IOCTL_ORVEKCAN_SET_HND_FILTER = ctlCode(0x81E);
constexpr uint32_t IOCTL_ORVEKCAN_SEND_T = ctlCode(0x81F);
constexpr uint32_t IOCTL_ORVEKCAN_WRITE_T = ctlCode(0x820);
constexpr uint32_t IOCTL_ORVEKCAN_TAKE_X = ctlCode(0x821);
constexpr uint32_t IOCTL_ORVEKCAN_READ_X = ctlCode(0x822);
constexpr uint32_t IOCTL_ORVEKCAN_SEND_X = ctlCode(0x823);
constexpr uint32_t IOCTL_ORVEKCAN_WRITE_X = ctlCode(0x824);
constexpr uint32_t IOCTL_ORVEKCAN_GET_TX_QUEUE_COUNT = ctlCode(0x825);
constexpr uint32_t IOCTL_ORVEKCAN_SET_BAUDRATE_X = ctlCode(0x826);
constexpr uint32_t IOCTL_ORVEKCAN_GET_BAUDRATE_X = ctlCode(0x827);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_33 = ctlCode(0x828);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_32 = ctlCode(0x829);
constexpr uint32_t IOCTL_ORVEKCAN_SET_DAR_MODE = ctlCode(0x82B);
constexpr uint32_t IOCTL_ORVEKCAN_GET_DAR_MODE = ctlCode(0x82C);
constexpr uint32_t IOCTL_ORVEKCAN_GET_STATUS = ctlCode(0x880);
constexpr uint32_t IOCTL_ORVEKCAN_ABORT_RX = ctlCode(0x881);
constexpr uint32_t IOCTL_ORVEKCAN_ABORT_TX = ctlCode(0x882);
constexpr uint32_t IOCTL_ORVEKCAN_TX_OBJ_CREATE = ctlCode(0x883);
constexpr uint32_t IOCTL_ORVEKCAN_TX_OBJ_UPDATE = ctlCode(0x884);
constexpr uint32_t IOCTL_ORVEKCAN_TX_OBJ_AUTOANSWER_OFF = ctlCode(0x885);
constexpr uint32_t IOCTL_ORVEKCAN_TX_OBJ_DESTROY = ctlCode(0x886);
constexpr uint32_t IOCTL_ORVEKCAN_TX_OBJ_AUTOANSWER_ON = ctlCode(0x887);
constexpr uint32_t IOCTL_ORVEKCAN_CHECK_HANDLE = ctlCode(0x888);
constexpr uint32_t IOCTL_ORVEKCAN_GET_TIMESTAMP = ctlCode(0x88B);
constexpr uint32_t IOCTL_ORVEKCAN_GET_TIMESTAMP_FREQ = ctlCode(0x88C);
constexpr uint32_t IOCTL_ORVEKCAN_GET_FEATURES = ctlCode(0x88D);
constexpr uint32_t IOCTL_ORVEKCAN_TX_OBJ_SCHEDULE = ctlCode(0x88E);
constexpr uint32_t IOCTL_ORVEKCAN_TX_OBJ_SCHEDULE_START = ctlCode(0x88F);
constexpr uint32_t IOCTL_ORVEKCAN_TX_OBJ_SCHEDULE_STOP = ctlCode(0x890);
constexpr uint32_t IOCTL_ORVEKCAN_TX_OBJ_CREATE_X = ctlCode(0x892);
constexpr uint32_t IOCTL_ORVEKCAN_TX_OBJ_UPDATE_X = ctlCode(0x893);
constexpr uint32_t IOCTL_ORVEKCAN_GET_INFO = ctlCode(0x894);
constexpr uint32_t IOCTL_ORVEKCAN_SET_BUSLOAD_INTERVAL = ctlCode(0x897);
constexpr uint32_t IOCTL_ORVEKCAN_GET_BUSLOAD_INTERVAL = ctlCode(0x898);
constexpr uint32_t IOCTL_ORVEKCAN_GET_BITRATE_DETAILS = ctlCode(0x899);
constexpr uint32_t IOCTL_ORVEKCAN_GET_BUS_STATISTIC = ctlCode(0x89A);
constexpr uint32_t IOCTL_ORVEKCAN_CLEAR_BUS_STATISTIC = ctlCode(0x89B);
constexpr uint32_t IOCTL_ORVEKCAN_GET_CTRL_STATUS = ctlCode(0x89C);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_16 = ctlCode(0x8A1);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_15 = ctlCode(0x8A2);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_17 = ctlCode(0x8A3);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_25 = ctlCode(0x8A4);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_26 = ctlCode(0x8A5);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_27 = ctlCode(0x8A6);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_28 = ctlCode(0x8A7);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_35 = ctlCode(0x8A8);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_36 = ctlCode(0x8A9);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_18 = ctlCode(0x8AB);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_19 = ctlCode(0x8AC);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_20 = ctlCode(0x8AD);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_21 = ctlCode(0x8AE);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_22 = ctlCode(0x8AF);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_23 = ctlCode(0x8B0);
constexpr uint32_t IOCTL_ORVEKCAN_BOARD_CTL_24 = ctlCode(0x8B1);

static_assert(IOCTL_ORVEKCAN_ID_ENABLE == 0x80002008 && IOCTL_ORVEKCAN_WRITE_X == 0x80002090);
static_assert(IOCTL_ORVEKCAN_GET_DAR_MODE == 0x800020B0 && IOCTL_ORVEKCAN_GET_STATUS == 0x80002200);
static_assert(IOCTL_ORVEKCAN_GET_INFO == 0x80002250 && IOCTL_ORVEKCAN_BOARD_CTL_24 == 0x800022C4);

// GET_STATUS selectors (32-bit at offset 4 of the 40-byte status record).
constexpr uint32_t kStatusSelectorStatus = 4;
constexpr uint32_t kStatusSelectorTraceMask = 9;

// The status record, in and out of IOCTL_ORVEKCAN_GET_STATUS; little-endian.
// The caller's bytes at 0-3 and 38-39 come back as they were.
struct StatusRecord {
    uint8_t callerBytes[4];
    uint32_t selector;  // kStatusSelector...
    uint16_t driver;  // selector 9: the low half of the new 32-bit trace mask
    uint16_t firmware;  // major << 12 | minor << 8 | patch
    uint16_t hardware;
    uint16_t boardStatus;
    char boardName[14];  // zero-terminated
    uint16_t features;  // low 16 bits of the net's feature word
    uint8_t controllerType;
    uint8_t zero[5];
    uint8_t callerTail[2];
};
static_assert(sizeof(StatusRecord) == 40);
static_assert(offsetof(StatusRecord, selector) == 4 && offsetof(StatusRecord, driver) == 8 &&
              offsetof(StatusRecord, firmware) == 10 && offsetof(StatusRecord, hardware) == 12 &&
              offsetof(StatusRecord, boardStatus) == 14 && offsetof(StatusRecord, boardName) == 16 &&
              offsetof(StatusRecord, features) == 30 && offsetof(StatusRecord, controllerType) == 32 &&
              offsetof(StatusRecord, callerTail) == 38);

// The new trace mask of a selector-9 request, at offset 8.
inline uint32_t traceMaskOf(const StatusRecord& record)
{
    uint32_t mask;
    static_assert(offsetof(StatusRecord, driver) + sizeof mask == offsetof(StatusRecord, hardware));
    std::memcpy(&mask, &record.driver, sizeof mask);
    return mask;
}

// The information record of IOCTL_ORVEKCAN_GET_INFO is a CAN_IF_INFO whose
// bytes 29 and 30 the driver fills the other way round: byte 29 holds the
// net number, byte 30 the number of nets the board started. The library
// hands callers the CAN_IF_INFO order (nets, then first net).
inline void setDriverNets(CAN_IF_INFO& info, uint8_t netNumber, uint8_t netsStarted)
{
    info.nets = netNumber;
    info.first_net = netsStarted;
}

inline void driverNetsToCallerOrder(CAN_IF_INFO& info)
{
    const uint8_t netNumber = info.nets;
    info.nets = info.first_net;
    info.first_net = netNumber;
}

}  // namespace orvekcan
