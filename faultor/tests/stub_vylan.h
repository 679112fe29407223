#pragma once

// A VYLAN library of the tests' own, loaded by the binding in place of
// libvylan.so: one net (5) whose unit records what crosses the boundary,
// with failures to order. Builds leave out entries by macro, so the
// binding meets libraries that lack some.

#include "vylan/eiu.h"
#include "vylan/vylan.h"

#define STUB_NET 5
#define STUB_HANDLE 300

struct StubState {
    EIU_CONFIG lastConfig;  // of the last TVX_CONFIGURE
    int configures;
    uint32_t lastIoctl;
    uint32_t stops;
    uint32_t closes;
    uint64_t frequency;
    uint64_t timestamp;
    EIU_STATUS status;  // what TVX_STATUS answers
    VYLAN_RESULT failIoctl[64];  // by code: the result instead of success
    VYLAN_RESULT formatErrorResult;  // canFormatError: this result ...
    int formatErrorEmpty;  // ... and an empty text when set
    uint32_t baud;  // of the last canSetBaudrate
    CMSG_T events[16];
    int eventCount;
};

typedef StubState* (*PFN_stubState)(void);
