/*
 * Translates canIoctl command numbers into what is needed to forward them: a driver control code,
 * the direction of the argument and the size of its record. The data is one constant table, and
 * the single lookup hands out a pointer into it. Control codes are not unique: both timeout
 * commands share one and differ only in their Argument, so the table cannot be searched backwards
 * from a control code.
 */
#include "ioctl_map.h"

#include "vylan/orvekcan_ioctl.h"
#include "vylan/vylan.h"

namespace vylan {
namespace {

using namespace orvekcan;
using A = IoctlRoute::Argument;

// The one table from canIoctl commands to the driver's control codes.
constexpr IoctlRoute kRoutes[] = {
    {VYLAN_IOCTL_FLUSH_RX_FIFO, IOCTL_ORVEKCAN_FLUSH_RX, A::None, 0},
    {VYLAN_IOCTL_SET_29BIT_MASK, IOCTL_ORVEKCAN_SET_29BIT_MASK, A::In, 4},
    {VYLAN_IOCTL_GET_SERIAL, 0, A::Out, 4},
    {VYLAN_IOCTL_GET_TIMESTAMP_FREQ, IOCTL_ORVEKCAN_GET_TIMESTAMP_FREQ, A::Out, 8},
    {VYLAN_IOCTL_GET_TIMESTAMP, IOCTL_ORVEKCAN_GET_TIMESTAMP, A::Out, 8},
    {VYLAN_IOCTL_ABORT_RX, IOCTL_ORVEKCAN_ABORT_RX, A::None, 0},
    {VYLAN_IOCTL_ABORT_TX, IOCTL_ORVEKCAN_ABORT_TX, A::None, 0},
    {VYLAN_IOCTL_SET_RX_TIMEOUT, IOCTL_ORVEKCAN_SET_TIMEOUTS, A::RxTimeout, 4},
    {VYLAN_IOCTL_SET_TX_TIMEOUT, IOCTL_ORVEKCAN_SET_TIMEOUTS, A::TxTimeout, 4},
    {VYLAN_IOCTL_TX_OBJ_CREATE, IOCTL_ORVEKCAN_TX_OBJ_CREATE, A::In, sizeof(CMSG)},
    {VYLAN_IOCTL_TX_OBJ_AUTOANSWER_ON, IOCTL_ORVEKCAN_TX_OBJ_AUTOANSWER_ON, A::In, sizeof(CMSG)},
    {VYLAN_IOCTL_TX_OBJ_UPDATE, IOCTL_ORVEKCAN_TX_OBJ_UPDATE, A::In, sizeof(CMSG)},
    {VYLAN_IOCTL_TX_OBJ_DESTROY, IOCTL_ORVEKCAN_TX_OBJ_DESTROY, A::In, sizeof(CMSG)},
    {VYLAN_IOCTL_GET_BUS_STATISTIC, IOCTL_ORVEKCAN_GET_BUS_STATISTIC, A::Out, sizeof(CAN_BUS_STATISTIC)},
    {VYLAN_IOCTL_GET_CTRL_STATUS, IOCTL_ORVEKCAN_GET_CTRL_STATUS, A::Out, sizeof(CAN_CTRL_STATE)},
    {VYLAN_IOCTL_GET_BITRATE_DETAILS, IOCTL_ORVEKCAN_GET_BITRATE_DETAILS, A::Out, sizeof(BitrateDetails)},
    {VYLAN_IOCTL_SET_HND_FILTER, IOCTL_ORVEKCAN_SET_HND_FILTER, A::In, sizeof(CAN_HND_FILTER)},
    {VYLAN_IOCTL_GET_INFO, IOCTL_ORVEKCAN_GET_INFO, A::InOut, sizeof(CAN_IF_INFO)},
    {VYLAN_IOCTL_GET_TDC, 0, A::Out, 4},
    {VYLAN_IOCTL_SET_LIN_PULLUP, 0, A::In, 4},
    {VYLAN_IOCTL_GET_DAR_MODE, IOCTL_ORVEKCAN_GET_DAR_MODE, A::Out, 4},
    {VYLAN_IOCTL_SET_DAR_MODE, IOCTL_ORVEKCAN_SET_DAR_MODE, A::In, 4},
    {VYLAN_IOCTL_AUTOANSWER_UPDATE, IOCTL_ORVEKCAN_TX_OBJ_AUTOANSWER_ON, A::In, sizeof(CMSG)},
    {VYLAN_IOCTL_AUTOANSWER_ID, 0, A::In, 4},
    {TVX_CREATE, 0, A::InOut, 0},
    {TVX_STATUS, 0, A::InOut, 0},
    {TVX_CONFIGURE, 0, A::InOut, 0},
    {TVX_START, 0, A::None, 0},
    {TVX_STOP, 0, A::None, 0},
    {TVX_TRIGGER_NOW, 0, A::None, 0},
};

}  // namespace

// Callers must tell two refusals apart. Null means the command has no row, while a route whose
// controlCode is 0 means a known command that the virtual board lacks: VYLAN_IOCTL_GET_SERIAL
// yields such a route, 0x7777 yields null.
const IoctlRoute* findIoctlRoute(uint32_t command)
{
    // The loop variable must stay a reference: its address is returned, and that of a by-value
    // copy would dangle. The first match wins, so a second row for the same command would never be
    // reached.
    for (const auto& route : kRoutes)
        if (route.command == command)
            return &route;
    return nullptr;
}

}  // namespace vylan
