#pragma once

#include "vylan/vylan.h"

// The VYLAN entry points the monitor links at build time, as far as the
// shell calls them. The program fills them from its link; a build without
// the library leaves them null and the monitor runs without nets.
struct LinkedVylan {
    PFN_canOpen canOpen = nullptr;
    PFN_canClose canClose = nullptr;
    PFN_canIdAdd canIdAdd = nullptr;
    PFN_canIdDelete canIdDelete = nullptr;
    PFN_canStatus canStatus = nullptr;
    PFN_canIoctl canIoctl = nullptr;
    PFN_canSetBaudrate canSetBaudrate = nullptr;
    PFN_canGetBaudrate canGetBaudrate = nullptr;
    PFN_canRead canRead = nullptr;
    PFN_canTake canTake = nullptr;
    PFN_canWrite canWrite = nullptr;
    PFN_canSend canSend = nullptr;
};
