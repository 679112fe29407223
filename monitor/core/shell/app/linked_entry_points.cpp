/*
 * Gathers the addresses of the linked VYLAN functions into one positional table, so their order
 * matters.
 */
#include "linked_entry_points.h"

LinkedVylan LinkedEntryPoints()
{
    return {&canOpen,        &canClose,       &canIdAdd, &canIdDelete, &canStatus, &canIoctl,
            &canSetBaudrate, &canGetBaudrate, &canRead,  &canTake,     &canWrite,  &canSend};
}
