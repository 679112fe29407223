/*
 * Wraps the driver's identifier calls behind one signature, so callers go through the enableId and
 * disableId pointers without knowing which kind of net is open; UseLinIdOperations switches both
 * pointers to the LIN variants.
 */
#include "net/entry_points.h"

namespace {

constexpr std::int32_t kLinIdFlags = 0x30000;

VYLAN_RESULT linRegion(PFN_canIdRegionAdd region, VYLAN_HANDLE handle, std::int32_t id)
{
    if (!region)
        return VYLAN_RESULT(-1);
    std::int32_t count = 1;
    // Identifier 5 goes out as 0x30005, and the count of 1 covers just that identifier.
    return region(handle, id | kLinIdFlags, &count);
}

}  // namespace

VYLAN_RESULT NetEntryPoints::LinkedIdEnable(const NetEntryPoints& vylan, VYLAN_HANDLE handle, std::int32_t id)
{
    return vylan.canIdAdd(handle, id);
}

VYLAN_RESULT NetEntryPoints::LinkedIdDisable(const NetEntryPoints& vylan, VYLAN_HANDLE handle, std::int32_t id)
{
    return vylan.canIdDelete(handle, id);
}

VYLAN_RESULT NetEntryPoints::LinIdEnable(const NetEntryPoints& vylan, VYLAN_HANDLE handle, std::int32_t id)
{
    return linRegion(vylan.canIdRegionAdd, handle, id);
}

VYLAN_RESULT NetEntryPoints::LinIdDisable(const NetEntryPoints& vylan, VYLAN_HANDLE handle, std::int32_t id)
{
    return linRegion(vylan.canIdRegionDelete, handle, id);
}

void NetEntryPoints::UseLinIdOperations()
{
    enableId = &LinIdEnable;
    disableId = &LinIdDisable;
}
