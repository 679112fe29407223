#include "sim_handle.h"

#include "carrier.h"
#include "irigb_receiver.h"
#include "lin_rules.h"

#include "vylan/vylan_plugin.h"
#include "win/clock.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unistd.h>

namespace vylansim {
namespace {

constexpr const char kBoardName[] = "VYLANSIM CAN";
constexpr uint32_t kFeatureErrorInjection = 0x1000;
// The driver-host net of a LIN net runs at this rate; callers see the LIN rate.
constexpr uint32_t kLinCarrierBaud = VYLAN_BAUD_NUMERIC | 20000;
constexpr uint64_t kMinimumRepetition = uint64_t(win::kPerformanceFrequency) / 1000;

uint32_t nextToken()
{
    static std::atomic<uint32_t> token{1};
    return token++;
}

VYLAN_RESULT backingReceive(VYLAN_HANDLE handle, CMSG* records, int32_t* count, bool wait)
{
    return wait ? canRead(handle, records, count, nullptr) : canTake(handle, records, count);
}
VYLAN_RESULT backingReceive(VYLAN_HANDLE handle, CMSG_T* records, int32_t* count, bool wait)
{
    return wait ? canReadT(handle, records, count, nullptr) : canTakeT(handle, records, count);
}
VYLAN_RESULT backingReceive(VYLAN_HANDLE handle, CMSG_X* records, int32_t* count, bool wait)
{
    return wait ? canReadX(handle, records, count, nullptr) : canTakeX(handle, records, count);
}
VYLAN_RESULT backingTransmit(VYLAN_HANDLE handle, const CMSG* records, int32_t* count, bool wait)
{
    return wait ? canWrite(handle, records, count, nullptr) : canSend(handle, records, count);
}
VYLAN_RESULT backingTransmit(VYLAN_HANDLE handle, const CMSG_T* records, int32_t* count, bool wait)
{
    return wait ? canWriteT(handle, records, count, nullptr) : canSendT(handle, records, count);
}
VYLAN_RESULT backingTransmit(VYLAN_HANDLE handle, const CMSG_X* records, int32_t* count, bool wait)
{
    return wait ? canWriteX(handle, records, count, nullptr) : canSendX(handle, records, count);
}

template <typename Record>
CMSG_X widened(const Record& record)
{
    CMSG_X wide{};
    std::memcpy(&wide, &record, sizeof(CMSG));
    return wide;
}

template <typename Record>
Record narrowed(const CMSG_X& wide)
{
    Record record{};
    std::memcpy(&record, &wide, std::min(sizeof(Record), offsetof(CMSG_X, data) + sizeof record.data));
    if constexpr (!std::is_same_v<Record, CMSG>)
        record.timestamp = wide.timestamp;
    return record;
}

bool isEvent(int32_t id)
{
    return id >= VYLAN_EV_BASE && id <= VYLAN_EV_CUSTOM_LAST;
}

uint64_t now()
{
    return uint64_t(win::QueryPerformanceCounter());
}

}  // namespace

SimHandle::SimHandle(int32_t net, NetConfig config, uint32_t mode, VYLAN_HANDLE carrier,
                     std::shared_ptr<SharedNet> shared)
    : net_(net), config_(config), mode_(mode), carrier_(carrier),
      shared_(std::move(shared)), owner_{int32_t(getpid()), nextToken()}
{ }

SimHandle::~SimHandle()
{
    stopUnitClock();
}

void SimHandle::close()
{
    stopUnitClock();
    shared_->locked([&](NetState& state) { eiu::release(state, owner_); });
    if (unitSender_ != VYLAN_NO_HANDLE)
        canClose(unitSender_);
    canClose(carrier_);
}

template <typename Record>
VYLAN_RESULT SimHandle::receive(Record* records, int32_t* count, bool wait)
{
    const int32_t capacity = *count;
    if (capacity > 0)
        if (const int32_t answered = takeAnswers(records, capacity)) {
            *count = answered;
            return VYLAN_SUCCESS;
        }
    for (;;) {
        *count = capacity;
        const VYLAN_RESULT result = backingReceive(carrier_, records, count, wait);
        if (result != VYLAN_SUCCESS || *count == 0)
            return result;
        *count = translate(records, *count);
        if (*count > 0 || !wait)
            return VYLAN_SUCCESS;
    }
}

template <typename Record>
int32_t SimHandle::takeAnswers(Record* records, int32_t capacity)
{
    std::lock_guard lock(mutex_);
    int32_t taken = 0;
    for (; taken < capacity && !answers_.empty(); ++taken) {
        records[taken] = narrowed<Record>(answers_.front());
        answers_.pop_front();
    }
    return taken;
}

// Carriers become the events they stand for, or go when the handle has not
// enabled them; a LIN net's bit-rate events tell its LIN rate.
template <typename Record>
int32_t SimHandle::translate(Record* records, int32_t count)
{
    std::bitset<256> enabled;
    {
        std::lock_guard lock(mutex_);
        enabled = events_;
    }
    const uint32_t linBaud = config_.lin() ? shared_->locked([](NetState& state) { return state.linBaud; }) : 0;
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        Record& record = records[i];
        uint8_t event = 0;
        if (carrier::decode(record, event) && !enabled[event])
            continue;
        if (config_.lin() && record.id == VYLAN_EV_BAUD_CHANGE) {
            const uint32_t rate = lin::rateOf(linBaud).value_or(0);
            std::memcpy(record.data, &linBaud, 4);
            std::memcpy(record.data + 4, &rate, 4);
        }
        if (kept != i)
            records[kept] = record;
        ++kept;
    }
    return kept;
}

template <typename Record>
VYLAN_RESULT SimHandle::transmit(const Record* records, int32_t* count, bool wait)
{
    const int32_t offered = std::max(*count, 0);
    *count = 0;
    if (config_.lin())
        for (int32_t i = 0; i < offered; ++i)
            if (records[i].id < 0 || records[i].id > lin::kLastId)
                return VYLAN_INVALID_PARAMETER;
    const bool receiver = config_.units & kUnitIrigB;
    auto forReceiver = [&](int32_t i) { return receiver && irigb::isReceiverFrame(records[i].id); };
    int32_t done = 0;
    while (done < offered) {
        if (forReceiver(done)) {
            toReceiver(records[done]);
            *count = ++done;
            continue;
        }
        int32_t run = 0;
        while (done + run < offered && !forReceiver(done + run))
            ++run;
        int32_t sent = run;
        const VYLAN_RESULT result = backingTransmit(carrier_, records + done, &sent, wait);
        *count = done += sent;
        if (result != VYLAN_SUCCESS || sent < run)
            return result;
    }
    return VYLAN_SUCCESS;
}

// The receiver answers the handle that asked, when it listens for the answer.
template <typename Record>
VYLAN_RESULT SimHandle::toReceiver(const Record& record)
{
    const auto answer =
        shared_->locked([&](NetState& state) { return irigb::take(state.irigB, widened(record), now()); });
    std::lock_guard lock(mutex_);
    if (answer && events_[uint32_t(answer->id) & 0xFF])
        answers_.push_back(*answer);
    return VYLAN_SUCCESS;
}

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
    if (!(config_.units & kUnitCanFd) || config_.lin())
        status->features &= uint16_t(~VYLAN_FEATURE_CAN_FD);
    status->features |= uint16_t(features());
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
        if (result == VYLAN_SUCCESS)
            shared_->locked([](NetState& state) { eiu::resetCounters(state); });
        return result;
    }
    case VYLAN_PLUGIN_IOCTL_GET_BAUDRATE_X:
        return config_.lin() ? VYLAN_NOT_SUPPORTED
                             : canGetBaudrateX(carrier_, static_cast<BitrateSettingRecord*>(argument));
    case VYLAN_PLUGIN_IOCTL_ID_RANGE: {
        const auto* range = static_cast<const int32_t*>(argument);
        return ids(range[0], range[1]);
    }
    case VYLAN_IOCTL_GET_SERIAL: {
        // The units in bits 24-27, the net in bits 0-23.
        const uint32_t serial = 0x50000000u | (config_.units & 0xF) << 24 | uint32_t(net_);
        std::memcpy(argument, &serial, sizeof serial);
        return VYLAN_SUCCESS;
    }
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
    const bool disable = uint32_t(first) & VYLAN_PLUGIN_ID_DISABLE;
    first = int32_t(uint32_t(first) & ~VYLAN_PLUGIN_ID_DISABLE);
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
    for (int32_t id = first; id <= last; ++id) {
        if (!(receiver && irigb::isReceiverFrame(id))) {
            const VYLAN_RESULT result = disable ? canIdDelete(carrier_, id) : canIdAdd(carrier_, id);
            if (result != VYLAN_SUCCESS)
                return result;
        }
        std::lock_guard lock(mutex_);
        const bool carried = events_[0] || events_[2];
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

VYLAN_RESULT SimHandle::unitCommand(uint32_t code, void* record)
{
    if (!(config_.units & kUnitErrorInjection))
        return VYLAN_NOT_SUPPORTED;
    std::vector<CMSG> carriers;
    const VYLAN_RESULT result =
        shared_->locked([&](NetState& state) { return eiu::command(state, owner_, code, record, carriers); });
    if (result != VYLAN_SUCCESS)
        return result;
    if (code == TVX_CREATE && unitSender_ == VYLAN_NO_HANDLE)
        canOpenDriverHost(net_, 0, 64, 1, 100, 0, &unitSender_);
    // The unit runs by its configuration, which a later configure changes.
    if (code == TVX_START || code == TVX_STOP || code == TVX_CONFIGURE) {
        const auto [timed, config] = shared_->locked([&](NetState& state) {
            const UnitSlot& slot = state.units[static_cast<const EIU_CONFIG*>(record)->unit];
            return std::pair(slot.started && slot.config.mode_trigger == TVX_TRIGGER_TIMESTAMP &&
                                 slot.config.timestamp_send != TVX_TIMESTAMP_NEVER,
                             slot.config);
        });
        BitrateDetails details{};
        const bool rated = canIoctl(carrier_, VYLAN_IOCTL_GET_BITRATE_DETAILS, &details) == VYLAN_SUCCESS &&
                           details.valid == 0 && details.rate > 0;
        const uint64_t bitTime = uint64_t(win::kPerformanceFrequency) / (rated ? details.rate : 500000);
        std::lock_guard lock(mutex_);
        unitDue_ = timed ? config.timestamp_send : 0;
        unitInterval_ = std::max(kMinimumRepetition, uint64_t(config.triggerarm_delay) * bitTime);
        if (timed && !unitClock_.joinable())
            unitClock_ = std::thread([this] { runUnitClock(); });
        unitClockWake_.notify_all();
    }
    sendCarriers(carriers);
    return VYLAN_SUCCESS;
}

void SimHandle::sendCarriers(const std::vector<CMSG>& carriers)
{
    if (carriers.empty() || unitSender_ == VYLAN_NO_HANDLE)
        return;
    int32_t count = int32_t(carriers.size());
    canSend(unitSender_, carriers.data(), &count);
}

// Fires this handle's unit in timestamp mode when the shared clock reaches
// its time, and again after each repetition interval while it stays armed.
void SimHandle::runUnitClock()
{
    std::unique_lock lock(mutex_);
    while (!unitClockStop_) {
        const uint64_t time = now();
        if (unitDue_ == 0 || time < unitDue_) {
            const auto wait = std::chrono::microseconds(unitDue_ == 0 ? 1000000 : (unitDue_ - time) / 10 + 1);
            unitClockWake_.wait_for(lock, wait);
            continue;
        }
        lock.unlock();
        std::vector<CMSG> carriers;
        const bool armed = shared_->locked([&](NetState& state) {
            const uint8_t unit = eiu::unitOf(state, owner_);
            if (unit == kNoUnit)
                return false;
            eiu::fire(state, unit, carriers);
            return state.units[unit].started && state.units[unit].state == TVX_STATE_WAIT_TRIGGER;
        });
        sendCarriers(carriers);
        lock.lock();
        if (unitDue_ != 0)
            unitDue_ = armed ? std::max(unitDue_, time) + unitInterval_ : 0;
    }
}

void SimHandle::stopUnitClock()
{
    {
        std::lock_guard lock(mutex_);
        unitClockStop_ = true;
        unitClockWake_.notify_all();
    }
    if (unitClock_.joinable())
        unitClock_.join();
}

template VYLAN_RESULT SimHandle::receive(CMSG*, int32_t*, bool);
template VYLAN_RESULT SimHandle::receive(CMSG_T*, int32_t*, bool);
template VYLAN_RESULT SimHandle::receive(CMSG_X*, int32_t*, bool);
template VYLAN_RESULT SimHandle::transmit(const CMSG*, int32_t*, bool);
template VYLAN_RESULT SimHandle::transmit(const CMSG_T*, int32_t*, bool);
template VYLAN_RESULT SimHandle::transmit(const CMSG_X*, int32_t*, bool);

}  // namespace vylansim
