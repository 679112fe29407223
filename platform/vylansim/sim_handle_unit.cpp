// A simulated handle's error-injection unit: its commands, the carriers
// that tell every handle of the net, and the clock of timestamp mode.

#include "sim_handle.h"

#include "vylan/vylan_plugin.h"
#include "win/clock.h"

#include <algorithm>
#include <chrono>

namespace vylansim {
namespace {

// Commands change the unit in the shared net state and collect carriers there, which go out
// through unitSender_ once the net's lock is released. Start, stop and configure also set unitDue_
// and unitInterval_, which the clock thread waits on under mutex_. The net's lock and mutex_ are
// never held together here. The thread uses this handle, so stopUnitClock() has to finish before
// the handle goes away.
constexpr uint64_t kMinimumRepetition = uint64_t(win::kPerformanceFrequency) / 1000;

uint64_t now()
{
    return uint64_t(win::QueryPerformanceCounter());
}

}  // namespace

VYLAN_RESULT SimHandle::unitCommand(uint32_t code, void* record)
{
    if (!(config_.units & kUnitErrorInjection))
        return VYLAN_NOT_SUPPORTED;
    std::vector<CMSG> carriers;
    const VYLAN_RESULT result =
        shared_->locked([&](NetState& state) { return eiu::command(state, owner_, code, record, carriers); });
    if (result != VYLAN_SUCCESS)
        return result;
    // Opened at the first create and kept for later commands.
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
        // Counts per bit, with 500000 bit/s assumed when no valid rate is known. At 10,000,000
        // counts a second that is 20, so a delay of 100 bits gives 2000 and is raised to the 1 ms
        // minimum of 10000.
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
            // Ten counts make a microsecond; adding one keeps the wait from ending early. A due
            // time of 0 means idle until notified, rechecked each second.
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
        // A stop may have cleared the due time while the lock was open, and must not be undone.
        // Due 1000, fired at 1500 with interval 10000, gives 11500, so late firings do not bunch
        // up.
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
    // Joined without mutex_, which the thread needs to leave its loop.
    if (unitClock_.joinable())
        unitClock_.join();
}

}  // namespace vylansim
