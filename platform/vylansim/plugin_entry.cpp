// The simulated board's plug-in entry and operation table.

#include "board_config.h"
#include "lin_rules.h"
#include "sim_handle.h"

#include "vylan/vylan_plugin.h"

#include <cstdlib>
#include <map>
#include <shared_mutex>

namespace vylansim {
namespace {

// Open handles by their record. A call holds its handle, so a close from
// another thread never frees one that is still in use.
struct Handles {
    // Lookups share it; open() and closeHandle() take it alone to change the map.
    std::shared_mutex mutex;
    // The map's pointer is the one that lasts between calls; a record's priv is a bare pointer and
    // keeps nothing alive.
    std::map<const VylanPluginRecord*, std::shared_ptr<SimHandle>> byRecord;
};

Handles& handles()
{
    static Handles table;
    return table;
}

// Returns a copy of the shared pointer, made under the lock. The caller can then work without the
// lock while the handle stays alive, even if it is closed meanwhile.
std::shared_ptr<SimHandle> handleOf(const VylanPluginRecord* record)
{
    if (!record || record->magic != VYLAN_PLUGIN_MAGIC)
        return nullptr;
    std::shared_lock lock(handles().mutex);
    const auto found = handles().byRecord.find(record);
    return found == handles().byRecord.end() ? nullptr : found->second;
}

uint32_t closeHandle(VylanPluginRecord* record)
{
    std::shared_ptr<SimHandle> handle;
    {
        // Taking the entry out under the exclusive lock lets one of two racing closes win; the
        // other finds nothing and gets VYLAN_INVALID_HANDLE. The record is looked up by address
        // before anything in it is touched.
        std::unique_lock lock(handles().mutex);
        const auto found = record ? handles().byRecord.find(record) : handles().byRecord.end();
        if (found == handles().byRecord.end())
            return VYLAN_INVALID_HANDLE;
        handle = std::move(found->second);
        handles().byRecord.erase(found);
    }
    // From here handleOf() turns the record away by its magic alone. The lock is already released,
    // so a slow close does not hold up calls on other handles.
    record->magic = VYLAN_PLUGIN_CLOSED;
    handle->close();
    record->state = -1;
    return VYLAN_SUCCESS;
}

// Wait is a template argument, not a parameter, so that each instance has the plain signature of a
// table slot.
template <typename Record, bool Wait>
uint32_t receive(VylanPluginRecord* record, Record* records, int32_t* count)
{
    const auto handle = handleOf(record);
    return handle ? handle->receive(records, count, Wait) : VYLAN_INVALID_HANDLE;
}

template <typename Record, bool Wait>
uint32_t transmit(VylanPluginRecord* record, const Record* records, int32_t* count)
{
    const auto handle = handleOf(record);
    return handle ? handle->transmit(records, count, Wait) : VYLAN_INVALID_HANDLE;
}

uint32_t status(VylanPluginRecord* record, CAN_IF_STATUS* status)
{
    const auto handle = handleOf(record);
    return handle ? handle->status(status) : VYLAN_INVALID_HANDLE;
}

uint32_t ioctl(VylanPluginRecord* record, uint32_t code, void* argument)
{
    const auto handle = handleOf(record);
    return handle ? handle->ioctl(code, argument) : VYLAN_INVALID_HANDLE;
}

constexpr VylanPluginOps makeOps()
{
    // Value-initialised, so an operation that is not assigned below stays null.
    VylanPluginOps ops{};
    ops.close = closeHandle;
    ops.take = receive<CMSG, false>;
    ops.read = receive<CMSG, true>;
    ops.send = transmit<CMSG, false>;
    ops.write = transmit<CMSG, true>;
    ops.status = status;
    ops.ioctl = ioctl;
    ops.takeT = receive<CMSG_T, false>;
    ops.readT = receive<CMSG_T, true>;
    ops.sendT = transmit<CMSG_T, false>;
    ops.writeT = transmit<CMSG_T, true>;
    ops.takeX = receive<CMSG_X, false>;
    ops.readX = receive<CMSG_X, true>;
    ops.sendX = transmit<CMSG_X, false>;
    ops.writeX = transmit<CMSG_X, true>;
    ops.end = VYLAN_PLUGIN_TABLE_END;
    return ops;
}

// Static storage, because records keep a pointer to the table after open() has returned.
constexpr VylanPluginOps kOps = makeOps();

// The mode of the driver-host handle behind a handle of the net, or
// nothing for a mode the net refuses.
std::optional<uint32_t> carrierMode(const NetConfig& config, uint32_t mode)
{
    // The LIN unit outweighs the others: a net with units 0x3 is judged by the LIN rules, CAN FD
    // bit or not.
    if (config.lin())
        return lin::acceptsMode(mode) ? std::optional(lin::carrierMode(mode)) : std::nullopt;
    // A net that is not LIN refuses LIN and object modes, and FD modes unless it has the CAN FD
    // unit: units 0xD allow FD, units 0xC do not.
    if ((mode & (VYLAN_MODE_LIN | VYLAN_MODE_OBJECT)) || ((mode & VYLAN_MODE_FD) && !(config.units & kUnitCanFd)))
        return std::nullopt;
    return mode;
}

uint32_t open(int32_t net, uint32_t mode, int32_t txQueueSize, int32_t rxQueueSize, int32_t txTimeout,
              int32_t rxTimeout, VylanPluginRecord* record)
{
    const auto config = findNetConfig(net);
    if (!config)
        return VYLAN_NET_NOT_FOUND;
    const auto backingMode = carrierMode(*config, mode);
    if (!backingMode)
        return VYLAN_INVALID_PARAMETER;
    // From a successful open until the SimHandle takes it over, this handle belongs to this
    // function, so a failure below must close it.
    VYLAN_HANDLE carrier = VYLAN_NO_HANDLE;
    if (const VYLAN_RESULT result =
            canOpenDriverHost(net, *backingMode, txQueueSize, rxQueueSize, txTimeout, rxTimeout, &carrier);
        result != VYLAN_SUCCESS)
        return result;
    auto shared = SharedNet::forNet(net);
    auto* info = static_cast<VylanPluginInfo*>(std::calloc(1, sizeof(VylanPluginInfo)));
    // One exit serves both failures, since free() accepts null.
    if (!shared || !info) {
        std::free(info);
        canClose(carrier);
        return VYLAN_INSUFFICIENT_RESOURCES;
    }
    *info = VylanPluginInfo{VYLAN_PLUGIN_INFO_TAG, VYLAN_PLUGIN_INTERFACE_VERSION, VYLAN_PLUGIN_SLOTS, {}};
    auto handle = std::make_shared<SimHandle>(net, *config, mode, carrier, std::move(shared));
    // Must read the pointer before the handle is moved into the map below.
    record->priv = handle.get();
    record->info = info;
    record->ops = &kOps;
    record->state = 0;
    // Entered in the map last, so a call from another thread cannot find the handle before its
    // record is filled in.
    std::unique_lock lock(handles().mutex);
    handles().byRecord.emplace(record, std::move(handle));
    return VYLAN_SUCCESS;
}

}  // namespace
}  // namespace vylansim

extern "C" VYLAN_API uint32_t canOpenPlugin(int32_t net, uint32_t mode, int32_t txQueueSize, int32_t rxQueueSize,
                                            int32_t txTimeout, int32_t rxTimeout, VylanPluginRecord* record)
{
    // The caller must have set the magic beforehand. A record without it is left unwritten,
    // whereas a failed open marks its state -1.
    if (!record || record->magic != VYLAN_PLUGIN_MAGIC)
        return VYLAN_INVALID_HANDLE;
    const uint32_t result = vylansim::open(net, mode, txQueueSize, rxQueueSize, txTimeout, rxTimeout, record);
    if (result != VYLAN_SUCCESS)
        record->state = -1;
    return result;
}
