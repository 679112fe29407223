// LIN transmit objects: the interface answers the commander's headers for
// response entries on its own; the engine creates, updates and destroys
// those answers and keeps their counters current.
#include "engine_core.h"

namespace sendengine {

namespace {

// A slot has an answer only if it is switched on, carries at least one data byte and is no header,
// which the RTR bit marks.
bool activeResponse(const SendSlot& slot)
{
    return slot.cyclicOn && (slot.frame.len & VYLAN_LEN_DLC_MASK) != 0 && !(slot.frame.len & VYLAN_LEN_RTR);
}

// Sets bit 16 on top of the identifier for the region calls: id 7 becomes 0x10007.
std::int32_t regionId(std::int32_t id)
{
    return id | 0x10000;
}

}  // namespace

bool CSendEngine::TxObjectHandleOpen() const
{
    return core_->txObjectHandle != VYLAN_NO_HANDLE;
}

// Brings the transmit object in line with the slot: one that is no longer wanted or has another
// identifier is destroyed, a missing one is created, and an existing one gets new data only if
// update is set. With filter set, the responder's identifier region follows the counter as well.
// Does nothing before CreateTxObjects has opened the handle.
void CSendEngine::UpdateTxObjectAt(int index, bool update, bool filter)
{
    EngineCore& core = *core_;
    const VYLAN_HANDLE handle = core.txObjectHandle;
    if (!core.lin || handle == VYLAN_NO_HANDLE || !core.vylan.canIoctl)
        return;
    const VYLAN_HANDLE responder = core.responderHandle;
    // The responder thread steps the same counters under its lock.
    TableLock lock(core);
    if (index < 0 || index >= core.slotCount)
        return;
    SendSlot& slot = core.slots[static_cast<std::size_t>(index)];
    const bool active = activeResponse(slot);
    // Bit 31 tells an object with identifier 0 from no object, which is 0. Identifier 7 is kept as
    // 0x80000007, and the low byte gives 7 back when the object is destroyed.
    const std::uint32_t wantedId = static_cast<std::uint32_t>(slot.frame.id) | 0x80000000u;
    if (slot.txObjectId && (!active || slot.txObjectId != wantedId)) {
        CMSG destroy{};
        destroy.id = static_cast<std::int32_t>(slot.txObjectId & 0xFF);
        destroy.len = 1;
        core.vylan.canIoctl(handle, VYLAN_IOCTL_TX_OBJ_DESTROY, &destroy);
        slot.txObjectId = 0;
        if (responder != VYLAN_NO_HANDLE && core.vylan.canIdRegionDelete) {
            std::int32_t count = 1;
            core.vylan.canIdRegionDelete(responder, regionId(destroy.id), &count);
        }
        slot.idRegionOn = false;
    }
    if (!active)
        return;
    if (slot.counterFlags) {
        // The current value goes into the data without advancing it.
        --slot.counter;
        // The step makes up for the decrement, so the counter ends where it was and the
        // responder's next step gives the following value.
        CounterStep(slot.counter, slot.counterFlags, slot.frame.data);
    }
    CMSG frame = ToClassic(slot.frame);
    if (slot.txObjectId) {
        if (update)
            core.vylan.canIoctl(handle, VYLAN_IOCTL_TX_OBJ_UPDATE, &frame);
    } else {
        const VYLAN_RESULT created = core.vylan.canIoctl(handle, VYLAN_IOCTL_TX_OBJ_CREATE, &frame);
        // A failed creation leaves 0, so that the next call tries to create the object again.
        slot.txObjectId = created == VYLAN_SUCCESS ? wantedId : 0;
        const VYLAN_RESULT answering = core.vylan.canIoctl(handle, VYLAN_IOCTL_TX_OBJ_AUTOANSWER_ON, &frame);
        if ((created != VYLAN_SUCCESS || answering != VYLAN_SUCCESS) && update)
            core.vylan.canIoctl(handle, VYLAN_IOCTL_TX_OBJ_UPDATE, &frame);
    }
    if (filter && responder != VYLAN_NO_HANDLE && core.vylan.canIdRegionAdd && core.vylan.canIdRegionDelete) {
        const bool wanted = slot.counterFlags != 0;
        // idRegionOn remembers what the responder handle was told, so that add and delete go out
        // only on a change.
        if (wanted != slot.idRegionOn) {
            std::int32_t count = 1;
            if (wanted)
                core.vylan.canIdRegionAdd(responder, regionId(frame.id), &count);
            else
                core.vylan.canIdRegionDelete(responder, regionId(frame.id), &count);
            slot.idRegionOn = wanted;
        }
    }
}

// Takes the table lock itself, so callers in this class call it before they take the lock.
void CSendEngine::DestroyTxObjectAt(int index)
{
    EngineCore& core = *core_;
    const VYLAN_HANDLE handle = core.txObjectHandle;
    if (!core.lin || handle == VYLAN_NO_HANDLE || !core.vylan.canIoctl)
        return;
    TableLock lock(core);
    if (index < 0 || index >= core.slotCount)
        return;
    SendSlot& slot = core.slots[static_cast<std::size_t>(index)];
    if (!slot.txObjectId)
        return;
    CMSG destroy{};
    destroy.id = static_cast<std::int32_t>(slot.txObjectId & 0xFF);
    destroy.len = 1;
    core.vylan.canIoctl(handle, VYLAN_IOCTL_TX_OBJ_DESTROY, &destroy);
    slot.txObjectId = 0;
    slot.idRegionOn = false;
}

void CSendEngine::ClearTxObjects()
{
    // The count is read once and the lock is released again. Each call checks its index anew, so a
    // table that shrinks meanwhile does no harm.
    const int count = SlotCount();
    for (int i = 0; i < count; ++i)
        DestroyTxObjectAt(i);
}

// Start opens the responder handle first, because UpdateTxObjectAt adds the regions for counters
// to that handle.
void CSendEngine::CreateTxObjects()
{
    EngineCore& core = *core_;
    core.txObjectHandle = core.Open(core.net, VYLAN_MODE_LIN_TX, 1, 64, 0);
    if (core.txObjectHandle == VYLAN_NO_HANDLE)
        return;
    const int count = SlotCount();
    for (int i = 0; i < count; ++i)
        UpdateTxObjectAt(i, true, true);
}

void CSendEngine::DestroyTxObjects()
{
    // The objects go first, as DestroyTxObjectAt needs the handle. The exchange then hides the
    // handle from other threads before it is closed.
    ClearTxObjects();
    VYLAN_HANDLE handle = core_->txObjectHandle.exchange(VYLAN_NO_HANDLE);
    core_->CloseHandle(handle);
}

}  // namespace sendengine
