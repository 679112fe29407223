#pragma once

// The record behind a CanCalMultiHandle.

#include "handle_table.h"
#include "obexa/obexa.h"
#include "vylan/vylan.h"

struct CanCalMultiContext : obexa::HandleRecord {
    static constexpr uint32_t kMagic = 0x43414E53;  // "CANS"

    CanCalMultiContext() : HandleRecord(kMagic) { }

    VYLAN_HANDLE vylan = VYLAN_NO_HANDLE;
    uint32_t count = 0;  // identifiers enabled, the event identifier included
    uint32_t flags = 0;
    CMSG frame{};
};
