/*
 * Opens a plug-in's handle record, forwards the calls that are not frame transfers to its
 * operation table, and closes it. Most settings travel through the table's single ioctl slot as a
 * command plus a pointer, so the methods here mainly check arguments and pack them into the form
 * the command takes. A successful open must come first, because the later calls use the table that
 * the plug-in put into the record.
 */
#include "plugin_handle.h"

#include "status_record.h"

#include <cstdlib>

namespace vylan {

// `opened` is assigned only on success; each failure leaves the caller's pointer as it was.
VYLAN_RESULT PluginHandle::open(const PluginRoute& route, int32_t net, uint32_t mode, int32_t txqueuesize,
                                int32_t rxqueuesize, int32_t txtimeout, int32_t rxtimeout,
                                std::shared_ptr<PluginHandle>& opened)
{
    // A route without an entry belongs to a plug-in that claims the net but could not be loaded.
    if (!route.open)
        return VYLAN_NET_NOT_FOUND;
    // The plug-in receives the address of record_, so the object is created at its final heap
    // place; moving the shared pointer later does not move the record.
    auto handle = std::make_shared<PluginHandle>();
    handle->record_.magic = VYLAN_PLUGIN_MAGIC;
    handle->record_.state = -1;
    const VYLAN_RESULT result = route.open(net, mode, txqueuesize, rxqueuesize, txtimeout, rxtimeout, &handle->record_);
    if (result != VYLAN_SUCCESS)
        return result;
    if (!handle->record_.ops) {
        handle->closed_ = true;
        return VYLAN_NOT_IMPLEMENTED;
    }
    opened = std::move(handle);
    return VYLAN_SUCCESS;
}

PluginHandle::~PluginHandle()
{
    // Runs when the last shared owner lets go, which can be later than close(). The info block is
    // released with free, so it must come from malloc or be null. Without a successful close it
    // stays allocated.
    if (closedCleanly_)
        std::free(record_.info);
}

VYLAN_RESULT PluginHandle::close()
{
    // The exchange lets exactly one caller through to the plug-in, and it comes before the
    // operation so that calls starting meanwhile are turned away. A failed close is final too: a
    // second attempt gets VYLAN_INVALID_HANDLE.
    if (closed_.exchange(true))
        return VYLAN_INVALID_HANDLE;
    const VylanPluginCloseOp op = record_.ops->close;
    const VYLAN_RESULT result = op ? op(&record_) : VYLAN_NOT_IMPLEMENTED;
    closedCleanly_ = result == VYLAN_SUCCESS;
    return result;
}

VYLAN_RESULT PluginHandle::setBaudrate(uint32_t baud)
{
    return call(&VylanPluginOps::ioctl, VYLAN_PLUGIN_IOCTL_SET_BAUDRATE, static_cast<void*>(&baud));
}

VYLAN_RESULT PluginHandle::getBaudrate(uint32_t* baud)
{
    if (!baud)
        return VYLAN_INVALID_PARAMETER;
    return call(&VylanPluginOps::ioctl, VYLAN_PLUGIN_IOCTL_GET_BAUDRATE, static_cast<void*>(baud));
}

VYLAN_RESULT PluginHandle::setBaudrateX(const BitrateSettingRecord* baud)
{
    if (!baud)
        return VYLAN_INVALID_PARAMETER;
    // The ioctl slot takes a non-const pointer, so the plug-in gets a copy and cannot change the
    // caller's record.
    BitrateSettingRecord copy = *baud;
    return call(&VylanPluginOps::ioctl, VYLAN_PLUGIN_IOCTL_SET_BAUDRATE_X, static_cast<void*>(&copy));
}

VYLAN_RESULT PluginHandle::getBaudrateX(BitrateSettingRecord* baud)
{
    if (!baud)
        return VYLAN_INVALID_PARAMETER;
    return call(&VylanPluginOps::ioctl, VYLAN_PLUGIN_IOCTL_GET_BAUDRATE_X, static_cast<void*>(baud));
}

VYLAN_RESULT PluginHandle::idEnable(int32_t id, uint32_t disable)
{
    // A single id is sent as a range whose first and last id are equal; the `disable` bits go into
    // the first element only.
    int32_t range[2] = {int32_t(uint32_t(id) | disable), id};
    return call(&VylanPluginOps::ioctl, VYLAN_PLUGIN_IOCTL_ID_RANGE, static_cast<void*>(range));
}

VYLAN_RESULT PluginHandle::idRegion(int32_t idStart, int32_t* idCount, uint32_t disable)
{
    if (!idCount)
        return VYLAN_INVALID_PARAMETER;
    if (*idCount <= 0) {
        *idCount = 0;
        return VYLAN_INVALID_PARAMETER;
    }
    // The last id is inclusive: start 0x100 with count 4 gives 0x100 to 0x103. The sum is formed
    // in 64 bits because a large start plus count could overflow int32_t, which is undefined.
    int32_t range[2] = {int32_t(uint32_t(idStart) | disable), int32_t(int64_t(idStart) + *idCount - 1)};
    const VYLAN_RESULT result = call(&VylanPluginOps::ioctl, VYLAN_PLUGIN_IOCTL_ID_RANGE, static_cast<void*>(range));
    if (result != VYLAN_SUCCESS)
        *idCount = 0;
    return result;
}

VYLAN_RESULT PluginHandle::status(CAN_IF_STATUS* status)
{
    if (!status)
        return VYLAN_INVALID_PARAMETER;
    const VYLAN_RESULT result = call(&VylanPluginOps::status, status);
    // The plug-in's own value for the library version is replaced, but only in a record it filled
    // successfully.
    if (result == VYLAN_SUCCESS)
        status->dll = kLibraryVersion;
    return result;
}

VYLAN_RESULT PluginHandle::ioctl(uint32_t command, void* argument)
{
    // The library's fields are written before the call, so the plug-in sees them and they remain
    // in the record even if the call fails.
    if (command == VYLAN_IOCTL_GET_INFO && argument)
        addLibraryInformation(*static_cast<CAN_IF_INFO*>(argument));
    return call(&VylanPluginOps::ioctl, command, argument);
}

}  // namespace vylan
