/*
 * Fills tables of driver entry points with the addresses of the linked library's functions. The
 * smaller set is the base and the full set adds to it, so a caller can run the same code with or
 * without the optional functions.
 */
#include "linked_entry_points.h"

NetEntryPoints linkedEntryPoints()
{
    NetEntryPoints vylan;
    vylan.canOpen = &canOpen;
    vylan.canClose = &canClose;
    vylan.canStatus = &canStatus;
    vylan.canIoctl = &canIoctl;
    vylan.canIdAdd = &canIdAdd;
    vylan.canIdDelete = &canIdDelete;
    vylan.canSetBaudrate = &canSetBaudrate;
    vylan.canGetBaudrate = &canGetBaudrate;
    vylan.canRead = &canRead;
    vylan.canTake = &canTake;
    return vylan;
}

NetEntryPoints allEntryPoints()
{
    NetEntryPoints vylan = linkedEntryPoints();
    vylan.canReadT = &canReadT;
    vylan.canTakeT = &canTakeT;
    vylan.canSendT = &canSendT;
    vylan.canReadX = &canReadX;
    vylan.canTakeX = &canTakeX;
    vylan.canSetBaudrateX = &canSetBaudrateX;
    vylan.canGetBaudrateX = &canGetBaudrateX;
    vylan.canIdRegionAdd = &canIdRegionAdd;
    vylan.canIdRegionDelete = &canIdRegionDelete;
    return vylan;
}
