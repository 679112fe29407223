// Calls handed to the VYLAN library on a project's pass-through handle (a
// handle argument below 255 is a slot) or on a handle as it stands.

#include "project.h"
#include "serial_text.h"

#include "vibridge/vibridge.h"
#include "vylan/eiu.h"

#include <cstring>

using namespace vibridge;

namespace {

// Replaces a slot number by that project's pass-through handle, in place. 254 is still looked up
// as a slot, while 255 and above stay as they are. False means that no project is open in the
// slot, and the handle is then unchanged.
bool resolve(VYLAN_HANDLE& handle)
{
    if (handle >= kSlots)
        return true;
    const CanProject* project = projectInSlot(handle);
    if (!project)
        return false;
    handle = project->passThroughHandle;
    return true;
}

// Common path of the simple calls below. The handle is a copy, so resolving it does not reach the
// caller. The other arguments go to the library as given, without a null check here. An empty slot
// ends the call before the library is reached.
template <typename Call, typename... Arguments>
VYLAN_RESULT pass(Call call, VYLAN_HANDLE handle, Arguments... arguments)
{
    return resolve(handle) ? call(handle, arguments...) : VYLAN_INVALID_PARAMETER;
}

}  // namespace

extern "C" {

// The new handle belongs to the caller and is not entered in the project table. It has to be given
// back through nativeVylanClose.
VYLAN_RESULT nativeVylanOpen(int32_t net, uint32_t mode, int32_t txQueueSize, int32_t rxQueueSize, int32_t txTimeout,
                             int32_t rxTimeout, VYLAN_HANDLE* handle)
{
    if (!handle)
        return VYLAN_INVALID_PARAMETER;
    return canOpen(net, mode, txQueueSize, rxQueueSize, txTimeout, rxTimeout, handle);
}

// Slot numbers are refused because a pass-through handle belongs to its project. Closing it here
// would leave the project with a dead handle, which closeProject would then close a second time.
VYLAN_RESULT nativeVylanClose(VYLAN_HANDLE handle)
{
    return handle < kSlots ? VYLAN_INVALID_PARAMETER : canClose(handle);
}

VYLAN_RESULT nativeVylanSetBaudrate(VYLAN_HANDLE handle, uint32_t baud)
{
    return pass(canSetBaudrate, handle, baud);
}
VYLAN_RESULT nativeVylanGetBaudrate(VYLAN_HANDLE handle, uint32_t* baud)
{
    return pass(canGetBaudrate, handle, baud);
}
// canWrite takes one more pointer than canSend. Callers cannot supply it, so it is fixed to null
// here and in the three write and read calls that follow.
VYLAN_RESULT nativeVylanWrite(VYLAN_HANDLE handle, const CMSG* frames, int32_t* count)
{
    return pass(canWrite, handle, frames, count, nullptr);
}
VYLAN_RESULT nativeVylanWriteT(VYLAN_HANDLE handle, const CMSG_T* frames, int32_t* count)
{
    return pass(canWriteT, handle, frames, count, nullptr);
}
VYLAN_RESULT nativeVylanRead(VYLAN_HANDLE handle, CMSG* frames, int32_t* count)
{
    return pass(canRead, handle, frames, count, nullptr);
}
VYLAN_RESULT nativeVylanReadT(VYLAN_HANDLE handle, CMSG_T* frames, int32_t* count)
{
    return pass(canReadT, handle, frames, count, nullptr);
}
VYLAN_RESULT nativeVylanSend(VYLAN_HANDLE handle, const CMSG* frames, int32_t* count)
{
    return pass(canSend, handle, frames, count);
}
VYLAN_RESULT nativeVylanSendT(VYLAN_HANDLE handle, const CMSG_T* frames, int32_t* count)
{
    return pass(canSendT, handle, frames, count);
}
VYLAN_RESULT nativeVylanTake(VYLAN_HANDLE handle, CMSG* frames, int32_t* count)
{
    return pass(canTake, handle, frames, count);
}
VYLAN_RESULT nativeVylanTakeT(VYLAN_HANDLE handle, CMSG_T* frames, int32_t* count)
{
    return pass(canTakeT, handle, frames, count);
}
// For a slot this changes the pass-through handle alone. The ids that startProject enabled on the
// project handle, and with them the updates of the project's objects, do not depend on it.
VYLAN_RESULT nativeVylanIdAdd(VYLAN_HANDLE handle, int32_t id)
{
    return pass(canIdAdd, handle, id);
}
VYLAN_RESULT nativeVylanIdDelete(VYLAN_HANDLE handle, int32_t id)
{
    return pass(canIdDelete, handle, id);
}
VYLAN_RESULT nativeVylanIdRegionAdd(VYLAN_HANDLE handle, int32_t idStart, int32_t* idCount)
{
    return pass(canIdRegionAdd, handle, idStart, idCount);
}
VYLAN_RESULT nativeVylanIdRegionDelete(VYLAN_HANDLE handle, int32_t idStart, int32_t* idCount)
{
    return pass(canIdRegionDelete, handle, idStart, idCount);
}
// What argument must point to depends on the command, and nothing here checks it. On a slot the
// command goes to the pass-through handle, not to the one the receive thread reads from.
VYLAN_RESULT nativeVylanIoctl(VYLAN_HANDLE handle, uint32_t command, void* argument)
{
    return pass(canIoctl, handle, command, argument);
}

// The outputs are written only once canStatus has succeeded. resolve stands last in the condition,
// so it runs after the pointer checks, and from then on handle is the real library handle that
// both canStatus and writeSerialText need.
VYLAN_RESULT nativeVylanStatus(VYLAN_HANDLE handle, uint16_t* hardware, uint16_t* firmware, uint16_t* driver,
                               uint16_t* library, uint32_t* boardStatus, char* boardId, uint16_t* features,
                               char* serial)
{
    if (!hardware || !firmware || !driver || !library || !boardStatus || !boardId || !features || !serial ||
        !resolve(handle))
        return VYLAN_INVALID_PARAMETER;
    CAN_IF_STATUS status{};
    if (const VYLAN_RESULT result = canStatus(handle, &status); result != VYLAN_SUCCESS)
        return result;
    writeSerialText(handle, serial);
    *hardware = status.hardware;
    *firmware = status.firmware;
    *driver = status.driver;
    *library = status.dll;
    *boardStatus = status.boardstatus;
    // boardId needs 15 bytes. A shorter id is padded with zeros up to 14 characters and a longer
    // one is cut there; strncpy adds no terminator in that case, so the next line sets it.
    std::strncpy(boardId, status.boardid, 14);
    boardId[14] = '\0';
    *features = status.features;
    return VYLAN_SUCCESS;
}

// Gathers the single arguments into one EIU_CONFIG and hands it over with a single ioctl. Fields
// not set below stay zero through the initialiser.
VYLAN_RESULT nativeVylanTvxConfigure(VYLAN_HANDLE handle, uint32_t unit, uint8_t modeTrigger, uint8_t modeTriggerOption,
                                     uint8_t modeTriggerArmDelay, uint8_t modeTriggerActionDelay, uint8_t modeRepeat,
                                     uint8_t byte9, uint8_t byte10, uint8_t byte11, uint64_t timestampSend,
                                     const uint8_t* triggerPattern, const uint8_t* triggerCompareMask,
                                     uint8_t triggerEcc, uint32_t externalTriggerMask, const uint8_t* txPattern,
                                     uint32_t txBitCount, uint32_t triggerArmDelay, uint32_t triggerActionDelay,
                                     uint32_t repeat)
{
    if (!triggerPattern || !triggerCompareMask || !txPattern || !resolve(handle))
        return VYLAN_INVALID_PARAMETER;
    EIU_CONFIG config{};
    config.unit = unit;
    config.mode_trigger = modeTrigger;
    config.mode_trigger_option = modeTriggerOption;
    config.mode_triggerarm_delay = modeTriggerArmDelay;
    config.mode_triggeraction_delay = modeTriggerActionDelay;
    // Bit 0x02 is set whatever the caller passes: 0x00 becomes 0x02 and 0x01 becomes 0x03.
    config.mode_repeat = static_cast<uint8_t>(modeRepeat | 0x02);
    config.reserved9[0] = byte9;
    config.reserved9[1] = byte10;
    config.reserved9[2] = byte11;
    config.timestamp_send = timestampSend;
    // The lengths of the three pattern copies come from the fields of EIU_CONFIG, so each array of
    // the caller must be at least as long as its field.
    std::memcpy(config.trigger_pattern, triggerPattern, sizeof config.trigger_pattern);
    std::memcpy(config.trigger_compare_mask, triggerCompareMask, sizeof config.trigger_compare_mask);
    config.trigger_ecc = triggerEcc;
    config.external_trigger_mask = externalTriggerMask;
    std::memcpy(config.tx_pattern, txPattern, sizeof config.tx_pattern);
    config.tx_bit_count = txBitCount;
    config.triggerarm_delay = triggerArmDelay;
    config.triggeraction_delay = triggerActionDelay;
    config.repeat = repeat;
    return canIoctl(handle, TVX_CONFIGURE, &config);
}

}  // extern "C"
