/*
 * Forwards frame transfers and settings to a plug-in through pointers to members of its operation
 * table. Each frame method only names its slot; transfer() checks the buffer and count, then
 * call() checks that the handle is open and the slot is filled. The templates are defined here
 * because the inline frame methods instantiate them in each source file that includes this header.
 */
#pragma once

#include "plugin_routing.h"

#include "vylan/vylan.h"
#include "vylan/vylan_plugin.h"

#include <atomic>
#include <memory>

namespace vylan {

// A handle served by a plug-in: the handle record the library owns and the
// VYLAN entry points turned into calls of the record's operation table.
// Once closed, every call gives VYLAN_INVALID_HANDLE without reaching the
// plug-in, whatever the record holds.
class PluginHandle {
public:
    static VYLAN_RESULT open(const PluginRoute& route, int32_t net, uint32_t mode, int32_t txqueuesize,
                             int32_t rxqueuesize, int32_t txtimeout, int32_t rxtimeout,
                             std::shared_ptr<PluginHandle>& opened);
    PluginHandle() = default;
    ~PluginHandle();
    // A copy would be a second owner of record_.info, freeing it twice, and would hold the record
    // at an address the plug-in was never given.
    PluginHandle(const PluginHandle&) = delete;
    PluginHandle& operator=(const PluginHandle&) = delete;

    // Gives the plug-in's result the first time and VYLAN_INVALID_HANDLE after that.
    VYLAN_RESULT close();

    VYLAN_RESULT read(CMSG* frames, int32_t* count) { return transfer(&VylanPluginOps::read, frames, count); }
    VYLAN_RESULT readT(CMSG_T* frames, int32_t* count) { return transfer(&VylanPluginOps::readT, frames, count); }
    VYLAN_RESULT readX(CMSG_X* frames, int32_t* count) { return transfer(&VylanPluginOps::readX, frames, count); }
    VYLAN_RESULT take(CMSG* frames, int32_t* count) { return transfer(&VylanPluginOps::take, frames, count); }
    VYLAN_RESULT takeT(CMSG_T* frames, int32_t* count) { return transfer(&VylanPluginOps::takeT, frames, count); }
    VYLAN_RESULT takeX(CMSG_X* frames, int32_t* count) { return transfer(&VylanPluginOps::takeX, frames, count); }
    VYLAN_RESULT write(const CMSG* frames, int32_t* count) { return transfer(&VylanPluginOps::write, frames, count); }
    VYLAN_RESULT writeT(const CMSG_T* frames, int32_t* count)
    {
        return transfer(&VylanPluginOps::writeT, frames, count);
    }
    VYLAN_RESULT writeX(const CMSG_X* frames, int32_t* count)
    {
        return transfer(&VylanPluginOps::writeX, frames, count);
    }
    VYLAN_RESULT send(const CMSG* frames, int32_t* count) { return transfer(&VylanPluginOps::send, frames, count); }
    VYLAN_RESULT sendT(const CMSG_T* frames, int32_t* count) { return transfer(&VylanPluginOps::sendT, frames, count); }
    VYLAN_RESULT sendX(const CMSG_X* frames, int32_t* count) { return transfer(&VylanPluginOps::sendX, frames, count); }

    VYLAN_RESULT setBaudrate(uint32_t baud);
    VYLAN_RESULT getBaudrate(uint32_t* baud);
    VYLAN_RESULT setBaudrateX(const BitrateSettingRecord* baud);
    VYLAN_RESULT getBaudrateX(BitrateSettingRecord* baud);
    VYLAN_RESULT idEnable(int32_t id, uint32_t disable);
    // Sets *idCount to 0 on failure and leaves it unchanged on success.
    VYLAN_RESULT idRegion(int32_t idStart, int32_t* idCount, uint32_t disable);
    VYLAN_RESULT status(CAN_IF_STATUS* status);
    VYLAN_RESULT ioctl(uint32_t command, void* argument);

private:
    template <typename Slot, typename... Args>
    VYLAN_RESULT call(Slot VylanPluginOps::*slot, Args... args);
    template <typename Slot, typename Record>
    VYLAN_RESULT transfer(Slot VylanPluginOps::*slot, Record* frames, int32_t* count);

    // Zero-initialised, so `ops` and `info` are null until the plug-in sets them.
    VylanPluginRecord record_{};
    // Atomic because one thread may close the handle while others make calls; it goes from false
    // to true and never back.
    std::atomic<bool> closed_{false};
    // Set only by a close that the plug-in reported as successful; the destructor uses it to
    // decide whether to free the info block.
    bool closedCleanly_ = false;
};

// The slot's type is deduced from the member pointer, so the arguments are checked against the
// operation's real signature at compile time.
template <typename Slot, typename... Args>
VYLAN_RESULT PluginHandle::call(Slot VylanPluginOps::*slot, Args... args)
{
    // Must precede the use of record_.ops, which is not checked for null here.
    if (closed_)
        return VYLAN_INVALID_HANDLE;
    const Slot op = record_.ops->*slot;
    return op ? op(&record_, args...) : VYLAN_NOT_IMPLEMENTED;
}

template <typename Slot, typename Record>
VYLAN_RESULT PluginHandle::transfer(Slot VylanPluginOps::*slot, Record* frames, int32_t* count)
{
    // Null `frames` is accepted when the count is 0, since there is nothing to read or store.
    if (!count || (*count > 0 && !frames))
        return VYLAN_INVALID_PARAMETER;
    const VYLAN_RESULT result = call(slot, frames, count);
    // With these results the operation may not have run and `count` would still hold the requested
    // number: 10 frames asked of a closed handle must come back as 0. For other results the
    // plug-in's count stands.
    if (result == VYLAN_INVALID_HANDLE || result == VYLAN_NOT_IMPLEMENTED)
        *count = 0;
    return result;
}

}  // namespace vylan
