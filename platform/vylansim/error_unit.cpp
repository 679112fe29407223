/*
 * Runs the commands on a net's error-injection units and works out what an injection does to the
 * error counters and bus state. command() sorts a request by its code into create(), status() or
 * control(). Firing goes through fireOnce() to inject(), which appends frames to the caller's list
 * instead of sending them. Nothing here takes a lock, so callers must hold the net's, as
 * SharedNet::locked() does.
 */
#include "error_unit.h"

#include "carrier.h"

#include <algorithm>
#include <csignal>
#include <cstring>

namespace vylansim::eiu {
namespace {

constexpr uint8_t kErrorStatus = 0x40;

// Signal 0 delivers nothing and just probes the process. ESRCH alone proves it gone; a refusal for
// lack of permission means it still runs.
bool ownerGone(const UnitSlot& slot)
{
    return slot.ownerPid != 0 && kill(slot.ownerPid, 0) != 0 && errno == ESRCH;
}

// The token tells apart the handles of one process. A free slot has pid 0, which no process has,
// so it matches no handle.
bool isOwner(const UnitSlot& slot, Owner owner)
{
    return slot.ownerPid == owner.pid && slot.ownerToken == owner.token;
}

uint8_t busStateOf(int rxErrors, int txErrors)
{
    // Tested from worst to mildest, since a count past one limit is past the lower ones too. The
    // count must come unclamped: 256 is bus off, 255 is not.
    if (txErrors > 255)
        return VYLAN_CTRL_STATE_BUS_OFF;
    if (std::max(rxErrors, txErrors) >= 128)
        return VYLAN_CTRL_STATE_ERROR_PASSIVE;
    if (std::max(rxErrors, txErrors) >= 96)
        return VYLAN_CTRL_STATE_WARNING;
    return VYLAN_CTRL_STATE_OK;
}

void inject(NetState& net, const UnitSlot& slot, std::vector<CMSG>& carriers)
{
    // From cleared counters, 12 injections bring the transmit count to 96 (warning), 16 to 128
    // (passive) and 32 to 256, which is bus off though 255 is stored. The next one computes 263
    // and stays there.
    const int rxErrors = std::min(net.rxErrors + 1, 255);
    const int txErrors = net.txErrors + 8;
    const uint8_t state = busStateOf(rxErrors, txErrors);
    net.rxErrors = uint8_t(rxErrors);
    net.txErrors = uint8_t(std::min(txErrors, 255));
    const uint8_t error[7] = {kErrorStatus, slot.config.trigger_ecc, net.rxErrors, net.txErrors, 0, 0, 0};
    carriers.push_back(carrier::encode(uint8_t(VYLAN_EV_CAN_ERROR_EXT - VYLAN_EV_BASE), error));
    if (state != net.busState) {
        net.busState = state;
        const uint8_t change[7] = {0, state, 0, 0, 0, 0, 0};
        carriers.push_back(carrier::encode(uint8_t(VYLAN_EV_CAN_ERROR - VYLAN_EV_BASE), change));
    }
}

// The fired mask lets a unit fire once per trigger, so units that name each other in their masks
// cannot recurse without end.
void fireOnce(NetState& net, unsigned unit, unsigned& fired, std::vector<CMSG>& carriers)
{
    UnitSlot& slot = net.units[unit];
    if (!slot.started || slot.state != TVX_STATE_WAIT_TRIGGER || (fired & (1u << unit)))
        return;
    fired |= 1u << unit;
    ++slot.repeatCounter;
    inject(net, slot, carriers);
    // A repeat of 0 goes on until stopped. With a repeat of 3 the unit is armed again after counts
    // 1 and 2 and finished at 3.
    const bool again =
        slot.config.mode_repeat == TVX_REPEAT && (slot.config.repeat == 0 || slot.repeatCounter < slot.config.repeat);
    slot.state = again ? TVX_STATE_WAIT_TRIGGER : TVX_STATE_FINISHED;
    for (unsigned other = 0; other < kUnitsPerNet; ++other) {
        const EIU_CONFIG& config = net.units[other].config;
        if (config.mode_trigger == TVX_TRIGGER_EXTERNAL_INPUT && (config.external_trigger_mask & (1u << unit)))
            fireOnce(net, other, fired, carriers);
    }
}

bool validConfig(const EIU_CONFIG& config)
{
    return config.mode_trigger <= TVX_TRIGGER_EXTERNAL_INPUT && config.tx_bit_count <= TVX_PATTERN_BITS &&
           config.unit < kUnitsPerNet;
}

VYLAN_RESULT create(NetState& net, Owner owner, EIU_CONFIG& config)
{
    // An owner that already holds a unit gets the same one back, its configuration untouched.
    uint8_t unit = unitOf(net, owner);
    for (unsigned i = 0; i < kUnitsPerNet && unit == kNoUnit; ++i) {
        if (net.units[i].ownerPid == 0 || ownerGone(net.units[i])) {
            net.units[i] = UnitSlot{};
            net.units[i].ownerPid = owner.pid;
            net.units[i].ownerToken = owner.token;
            unit = uint8_t(i);
        }
    }
    if (unit == kNoUnit)
        return VYLAN_CONTR_BUSY;
    config.unit = unit;
    return VYLAN_SUCCESS;
}

VYLAN_RESULT status(const NetState& net, Owner owner, EIU_STATUS& status)
{
    if (status.unit >= kUnitsPerNet)
        return VYLAN_INVALID_PARAMETER;
    const UnitSlot& slot = net.units[status.unit];
    status.state = slot.state;
    status.own_unit = unitOf(net, owner);
    status.units_total = kUnitsPerNet;
    // Slots of dead processes count as free, because create() would hand them out.
    status.units_free = uint8_t(std::count_if(std::begin(net.units), std::end(net.units), [](const UnitSlot& unit) {
        return unit.ownerPid == 0 || ownerGone(unit);
    }));
    status.repeat_counter = slot.repeatCounter;
    return VYLAN_SUCCESS;
}

// Commands on the unit a handle holds.
VYLAN_RESULT control(NetState& net, Owner owner, uint32_t code, const EIU_CONFIG& config, std::vector<CMSG>& carriers)
{
    // The range test must come first, as it bounds the unit that indexes the slots.
    if (!validConfig(config) || !isOwner(net.units[config.unit], owner))
        return VYLAN_INVALID_PARAMETER;
    UnitSlot& slot = net.units[config.unit];
    switch (code) {
    case TVX_CONFIGURE:
        slot.config = config;
        return VYLAN_SUCCESS;
    case TVX_START:
        slot.started = 1;
        slot.state = TVX_STATE_WAIT_TRIGGER;
        slot.repeatCounter = 0;
        return VYLAN_SUCCESS;
    case TVX_STOP:
        slot.started = 0;
        slot.state = TVX_STATE_OFF;
        return VYLAN_SUCCESS;
    case TVX_TRIGGER_NOW:
        // Succeeds even when the unit is not armed; fire() then does nothing.
        fire(net, config.unit, carriers);
        return VYLAN_SUCCESS;
    default:
        return VYLAN_INVALID_PARAMETER;
    }
}

}  // namespace

VYLAN_RESULT command(NetState& net, Owner owner, uint32_t code, void* record, std::vector<CMSG>& carriers)
{
    if (!record)
        return VYLAN_INVALID_PARAMETER;
    if (code == TVX_CREATE)
        return create(net, owner, *static_cast<EIU_CONFIG*>(record));
    if (code == TVX_STATUS)
        return status(net, owner, *static_cast<EIU_STATUS*>(record));
    return control(net, owner, code, *static_cast<const EIU_CONFIG*>(record), carriers);
}

void fire(NetState& net, unsigned unit, std::vector<CMSG>& carriers)
{
    unsigned fired = 0;
    fireOnce(net, unit, fired, carriers);
}

uint8_t unitOf(const NetState& net, Owner owner)
{
    for (unsigned i = 0; i < kUnitsPerNet; ++i)
        if (isOwner(net.units[i], owner))
            return uint8_t(i);
    return kNoUnit;
}

void release(NetState& net, Owner owner)
{
    if (const uint8_t unit = unitOf(net, owner); unit != kNoUnit)
        net.units[unit] = UnitSlot{};
}

void resetCounters(NetState& net)
{
    net.rxErrors = net.txErrors = 0;
    net.busState = VYLAN_CTRL_STATE_OK;
}

}  // namespace vylansim::eiu
