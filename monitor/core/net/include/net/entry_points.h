#pragma once

#include "vylan/vylan.h"

#include <cstdint>

// The VYLAN entry points the net session calls: the ones the program links
// and the optional ones bound by name (null when the library lacks them).
// Every caller tests an optional pointer right before the call.
struct NetEntryPoints {
    // Linked.
    PFN_canOpen canOpen = nullptr;
    PFN_canClose canClose = nullptr;
    PFN_canStatus canStatus = nullptr;
    PFN_canIoctl canIoctl = nullptr;
    PFN_canIdAdd canIdAdd = nullptr;
    PFN_canIdDelete canIdDelete = nullptr;
    PFN_canSetBaudrate canSetBaudrate = nullptr;
    PFN_canGetBaudrate canGetBaudrate = nullptr;
    PFN_canRead canRead = nullptr;
    PFN_canTake canTake = nullptr;
    // Optional.
    PFN_canReadT canReadT = nullptr;
    PFN_canTakeT canTakeT = nullptr;
    PFN_canSendT canSendT = nullptr;
    PFN_canReadX canReadX = nullptr;
    PFN_canTakeX canTakeX = nullptr;
    PFN_canSetBaudrateX canSetBaudrateX = nullptr;
    PFN_canGetBaudrateX canGetBaudrateX = nullptr;
    PFN_canIdRegionAdd canIdRegionAdd = nullptr;
    PFN_canIdRegionDelete canIdRegionDelete = nullptr;

    // Enabling and disabling one identifier: canIdAdd and canIdDelete, or
    // the LIN variants (a region of one identifier with 0x30000 or-ed in).
    using IdOperation = VYLAN_RESULT (*)(const NetEntryPoints& vylan, VYLAN_HANDLE handle, std::int32_t id);
    IdOperation enableId = &LinkedIdEnable;
    IdOperation disableId = &LinkedIdDisable;

    static VYLAN_RESULT LinkedIdEnable(const NetEntryPoints& vylan, VYLAN_HANDLE handle, std::int32_t id);
    static VYLAN_RESULT LinkedIdDisable(const NetEntryPoints& vylan, VYLAN_HANDLE handle, std::int32_t id);
    static VYLAN_RESULT LinIdEnable(const NetEntryPoints& vylan, VYLAN_HANDLE handle, std::int32_t id);
    static VYLAN_RESULT LinIdDisable(const NetEntryPoints& vylan, VYLAN_HANDLE handle, std::int32_t id);
    // Switches the identifier operations to the LIN variants.
    void UseLinIdOperations();
};
