// A simulated handle's bit rates, identifiers, status and I/O control: the
// driver-host net's answers with what the simulated board adds or changes.

#include "sim_handle.h"

#include "irigb_receiver.h"
#include "lin_rules.h"
#include "carrier.h"

#include "vylan/vylan_plugin.h"

#include <cstring>

namespace vylansim {
namespace {

// Answers a handle's control calls by combining what the driver-host handle carrier_ reports with
// the board's configuration and the state shared by the net. ioctl() picks the private method for
// a code and hands codes without a case to carrier_ unchanged. On a LIN net the caller's rate
// lives in NetState::linBaud while the carrier stays at one fixed rate, so the rate has to be read
// back from there. NetState is touched only inside shared_->locked(), and mutex_ guards events_.
constexpr const char kBoardName[] = "VYLANSIM CAN";
// The bit lies in the low 16, so it survives the narrowing in status().
constexpr uint32_t kFeatureErrorInjection = 0x1000;
// The driver-host net of a LIN net runs at this rate; callers see the LIN rate.
constexpr uint32_t kLinCarrierBaud = VYLAN_BAUD_NUMERIC | 20000;

bool isEvent(int32_t id)
{
    return id >= VYLAN_EV_BASE && id <= VYLAN_EV_CUSTOM_LAST;
}

}  // namespace

// CAN FD is not added here: the driver host reports it itself, and status() and information() take
// it away where the board lacks it.
uint32_t SimHandle::features() const
{
    uint32_t added = 0;
    if (config_.units & kUnitIrigB)
        added |= VYLAN_FEATURE_IRIGB;
    if (config_.units & kUnitErrorInjection)
        added |= kFeatureErrorInjection;
    if (config_.lin())
        added |= VYLAN_INFO_FEATURE_LIN;
    return added;
}

VYLAN_RESULT SimHandle::status(CAN_IF_STATUS* status)
{
    const VYLAN_RESULT result = canStatus(carrier_, status);
    if (result != VYLAN_SUCCESS)
        return result;
    // FD stays reported only when the driver host offers it, the board has the unit and the net is
    // not LIN.
    if (!(config_.units & kUnitCanFd) || config_.lin())
        status->features &= uint16_t(~VYLAN_FEATURE_CAN_FD);
    status->features |= uint16_t(features());
    // Clearing first leaves nothing of the driver host's name behind. The copy includes the
    // terminating zero, 13 bytes in all, which boardid has to hold.
    std::memset(status->boardid, 0, sizeof status->boardid);
    std::memcpy(status->boardid, kBoardName, sizeof kBoardName);
    return VYLAN_SUCCESS;
}

VYLAN_RESULT SimHandle::information(CAN_IF_INFO* info)
{
    const VYLAN_RESULT result = canIoctl(carrier_, VYLAN_IOCTL_GET_INFO, info);
    if (result != VYLAN_SUCCESS || !info)
        return result;
    if (!(config_.units & kUnitCanFd) || config_.lin())
        info->features &= ~uint32_t(VYLAN_FEATURE_CAN_FD);
    info->features |= features();
    std::memset(info->boardid, 0, sizeof info->boardid);
    std::memcpy(info->boardid, kBoardName, sizeof kBoardName);
    return VYLAN_SUCCESS;
}

VYLAN_RESULT SimHandle::ioctl(uint32_t code, void* argument)
{
    // Only these four codes may come with a null argument; the cases below dereference it without
    // asking again.
    const bool needsArgument = code != VYLAN_IOCTL_FLUSH_RX_FIFO && code != VYLAN_IOCTL_ABORT_RX &&
                               code != VYLAN_IOCTL_ABORT_TX && code != VYLAN_IOCTL_GET_BUS_STATISTIC;
    if (needsArgument && !argument)
        return VYLAN_INVALID_PARAMETER;
    switch (code) {
    case VYLAN_PLUGIN_IOCTL_SET_BAUDRATE:
        return setBaudrate(*static_cast<uint32_t*>(argument));
    case VYLAN_PLUGIN_IOCTL_GET_BAUDRATE:
        return getBaudrate(static_cast<uint32_t*>(argument));
    case VYLAN_PLUGIN_IOCTL_SET_BAUDRATE_X: {
        const auto* setting = static_cast<const BitrateSettingRecord*>(argument);
        if (config_.lin() || ((setting->flags & VYLAN_BITRATE_FLAG_FD) && !(config_.units & kUnitCanFd)))
            return VYLAN_NOT_SUPPORTED;
        const VYLAN_RESULT result = canSetBaudrateX(carrier_, setting);
        // A new rate restarts the error counters, while a refused one leaves them as they were.
        if (result == VYLAN_SUCCESS)
            shared_->locked([](NetState& state) { eiu::resetCounters(state); });
        return result;
    }
    case VYLAN_PLUGIN_IOCTL_GET_BAUDRATE_X:
        return config_.lin() ? VYLAN_NOT_SUPPORTED
                             : canGetBaudrateX(carrier_, static_cast<BitrateSettingRecord*>(argument));
    // The argument is a pair, first and last; first may carry the disable flag, which ids()
    // strips.
    case VYLAN_PLUGIN_IOCTL_ID_RANGE: {
        const auto* range = static_cast<const int32_t*>(argument);
        return ids(range[0], range[1]);
    }
    // Units 0x2 on net 71 give 0x52000047.
    case VYLAN_IOCTL_GET_SERIAL: {
        // The units in bits 24-27, the net in bits 0-23.
        const uint32_t serial = 0x50000000u | (config_.units & 0xF) << 24 | uint32_t(net_);
        std::memcpy(argument, &serial, sizeof serial);
        return VYLAN_SUCCESS;
    }
    // The carrier fills a local record, so the caller's memory stays untouched on failure. Its
    // counters and bus state are then replaced by those of the shared net.
    case VYLAN_IOCTL_GET_CTRL_STATUS: {
        CAN_CTRL_STATE state{};
        if (const VYLAN_RESULT result = canIoctl(carrier_, code, &state); result != VYLAN_SUCCESS)
            return result;
        shared_->locked([&](NetState& net) {
            state.rcv_err_counter = net.rxErrors;
            state.xmit_err_counter = net.txErrors;
            state.status = net.busState;
        });
        std::memcpy(argument, &state, sizeof state);
        return VYLAN_SUCCESS;
    }
    case VYLAN_IOCTL_GET_BITRATE_DETAILS:
        return bitrateDetails(static_cast<BitrateDetails*>(argument));
    case VYLAN_IOCTL_GET_INFO:
        return information(static_cast<CAN_IF_INFO*>(argument));
    case TVX_CREATE:
    case TVX_STATUS:
    case TVX_CONFIGURE:
    case TVX_START:
    case TVX_STOP:
    case TVX_TRIGGER_NOW:
        return unitCommand(code, argument);
    // The value is only range-checked: 0 or 1 succeeds on a LIN net, and a CAN net refuses the
    // code whatever the value.
    case VYLAN_IOCTL_SET_LIN_PULLUP: {
        uint32_t value = 0;
        std::memcpy(&value, argument, sizeof value);
        return !config_.lin() ? VYLAN_NOT_SUPPORTED : value > 1 ? VYLAN_INVALID_PARAMETER : VYLAN_SUCCESS;
    }
    default:
        return canIoctl(carrier_, code, argument);
    }
}

VYLAN_RESULT SimHandle::setBaudrate(uint32_t baud)
{
    if (config_.lin()) {
        if (!lin::rateOf(baud))
            return VYLAN_INVALID_PARAMETER;
        // Stored first: the driver host's bit-rate event reports it.
        shared_->locked([&](NetState& state) { state.linBaud = baud; });
        // For 19200 the shared state holds the 19200 word while the carrier still gets 20000.
        return canSetBaudrate(carrier_, kLinCarrierBaud);
    }
    const VYLAN_RESULT result = canSetBaudrate(carrier_, baud);
    if (result == VYLAN_SUCCESS)
        shared_->locked([](NetState& state) { eiu::resetCounters(state); });
    return result;
}

VYLAN_RESULT SimHandle::getBaudrate(uint32_t* baud)
{
    if (!config_.lin())
        return canGetBaudrate(carrier_, baud);
    *baud = shared_->locked([](NetState& state) { return state.linBaud; });
    return VYLAN_SUCCESS;
}

VYLAN_RESULT SimHandle::bitrateDetails(BitrateDetails* details)
{
    const VYLAN_RESULT result = canIoctl(carrier_, VYLAN_IOCTL_GET_BITRATE_DETAILS, details);
    // On LIN the carrier's answer describes its own fixed rate, so the fields that name the rate
    // are replaced and the others stay as the carrier gave them.
    if (result != VYLAN_SUCCESS || !config_.lin())
        return result;
    const uint32_t baud = shared_->locked([](NetState& state) { return state.linBaud; });
    details->baud = baud;
    details->valid = baud == VYLAN_NO_BAUDRATE ? -1 : 0;
    details->rate = lin::rateOf(baud).value_or(0);
    details->error = 0;
    details->rate_d = 0;
    return VYLAN_SUCCESS;
}

VYLAN_RESULT SimHandle::ids(int32_t first, int32_t last)
{
    // The flag has to come off before the range tests, which would otherwise see a different
    // identifier.
    const bool disable = uint32_t(first) & VYLAN_PLUGIN_ID_DISABLE;
    first = int32_t(uint32_t(first) & ~VYLAN_PLUGIN_ID_DISABLE);
    // Only a range with both ends among the events goes this way; a mixed one is treated as
    // identifiers below.
    if (isEvent(first) && isEvent(last))
        return first <= last ? eventIds(first, last, disable) : VYLAN_INVALID_PARAMETER;
    if (config_.lin()) {
        const auto run = lin::idsOfRange(first, last);
        if (!run)
            return VYLAN_INVALID_PARAMETER;
        first = run->first;
        last = run->last;
    }
    if (first == last)
        return disable ? canIdDelete(carrier_, first) : canIdAdd(carrier_, first);
    // 0x100 to 0x10F gives 16; a last below first gives 0 or less and is refused.
    int32_t count = last - first + 1;
    if (count <= 0)
        return VYLAN_INVALID_PARAMETER;
    return disable ? canIdRegionDelete(carrier_, first, &count) : canIdRegionAdd(carrier_, first, &count);
}

// The receiver's events never reach the driver host; the unit's come as
// carriers, which the handle takes while it wants either of them.
VYLAN_RESULT SimHandle::eventIds(int32_t first, int32_t last, bool disable)
{
    const bool receiver = config_.units & kUnitIrigB;
    // Events are handled one at a time, and a failure ends the loop with the earlier ones already
    // changed.
    for (int32_t id = first; id <= last; ++id) {
        if (!(receiver && irigb::isReceiverFrame(id))) {
            const VYLAN_RESULT result = disable ? canIdDelete(carrier_, id) : canIdAdd(carrier_, id);
            if (result != VYLAN_SUCCESS)
                return result;
        }
        std::lock_guard lock(mutex_);
        // The two events share one carrier identifier, which is added with the first of them and
        // removed with the last: enabling 2 while 0 is on leaves it alone. Holding mutex_ across
        // the change keeps a concurrent call from acting on outdated flags.
        const bool carried = events_[0] || events_[2];
        // The low byte picks the bit, which keeps the index within the 256 entries.
        events_[uint32_t(id) & 0xFF] = !disable;
        if (carried != (events_[0] || events_[2])) {
            if (carried)
                canIdDelete(carrier_, carrier::kId);
            else
                canIdAdd(carrier_, carrier::kId);
        }
    }
    return VYLAN_SUCCESS;
}

}  // namespace vylansim
