// The library's VYLAN port: straight calls into libvylan.

#include "vylan_port.h"

namespace obexa {
namespace {

// Holds no data of its own: handles, counts and results belong to libvylan, and each result comes
// back unchanged, so error codes need no translation here.
class LinkedVylanPort final : public VylanPort {
public:
    VYLAN_RESULT open(int32_t net, uint32_t mode, int32_t txQueue, int32_t rxQueue, int32_t txTimeout,
                      int32_t rxTimeout, VYLAN_HANDLE* handle) override
    {
        return canOpen(net, mode, txQueue, rxQueue, txTimeout, rxTimeout, handle);
    }
    VYLAN_RESULT close(VYLAN_HANDLE handle) override { return canClose(handle); }
    VYLAN_RESULT status(VYLAN_HANDLE handle, CAN_IF_STATUS* status) override { return canStatus(handle, status); }
    VYLAN_RESULT idAdd(VYLAN_HANDLE handle, int32_t id) override { return canIdAdd(handle, id); }
    VYLAN_RESULT idDelete(VYLAN_HANDLE handle, int32_t id) override { return canIdDelete(handle, id); }
    VYLAN_RESULT setBaudrate(VYLAN_HANDLE handle, uint32_t bitrate) override { return canSetBaudrate(handle, bitrate); }
    VYLAN_RESULT send(VYLAN_HANDLE handle, const CMSG* frames, int32_t* count) override
    {
        return canSend(handle, frames, count);
    }
    VYLAN_RESULT write(VYLAN_HANDLE handle, const CMSG* frames, int32_t* count) override
    {
        // canWrite takes a fourth argument that the port does not offer; null is passed, as in
        // read below. count goes through as a pointer, so the number of frames handled can come
        // back to the caller.
        return canWrite(handle, frames, count, nullptr);
    }
    VYLAN_RESULT take(VYLAN_HANDLE handle, CMSG* frames, int32_t* count) override
    {
        return canTake(handle, frames, count);
    }
    VYLAN_RESULT read(VYLAN_HANDLE handle, CMSG* frames, int32_t* count) override
    {
        return canRead(handle, frames, count, nullptr);
    }
    VYLAN_RESULT ioctl(VYLAN_HANDLE handle, uint32_t command, void* argument) override
    {
        return canIoctl(handle, command, argument);
    }
};

}  // namespace

VylanPort& vylanPort()
{
    // Built once on the first call, even when several threads arrive together, and shared from
    // then on; callers get a reference and must not delete it.
    static LinkedVylanPort port;
    return port;
}

}  // namespace obexa
