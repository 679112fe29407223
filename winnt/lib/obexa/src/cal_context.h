#pragma once

// The record behind a CanCalHandle.

#include "handle_table.h"
#include "obexa/obexa.h"
#include "vylan/vylan.h"

#include <memory>

struct CanCalContext : obexa::HandleRecord {
    static constexpr uint32_t kMagic = 0x43414E48;  // "CANH"

    CanCalContext() : HandleRecord(kMagic) { }

    VYLAN_HANDLE vylan = VYLAN_NO_HANDLE;
    uint16_t flags = 0;
    CMSG txFrame{};  // its id is the tx identifier
    CMSG rxFrame{};  // the last frame received on the handle: the SDO calls work on it
    int32_t byteCount = 0;  // bytes moved by the last segmented client transfer
    CanCalProviderFn provider = nullptr;
    CanCalConsumerFn consumer = nullptr;
    void* providerUser = nullptr;
    void* consumerUser = nullptr;
    int32_t rxId = -1;
    int32_t txId = -1;
    int32_t rxTimeout = 0;
    int32_t txTimeout = 0;

    bool hasRxId() const { return rxId >= 0; }
    bool hasTxId() const { return txId >= 0; }
    bool hasFlags(uint16_t all) const { return (flags & all) == all; }
    bool hasAnyFlag(uint16_t any) const { return (flags & any) != 0; }
};

namespace obexa {

// The open CAL handle h, or null for a null, closed or foreign handle.
inline std::shared_ptr<CanCalContext> findCal(CanCalHandle h)
{
    return findOpen<CanCalContext>(h);
}

}  // namespace obexa
