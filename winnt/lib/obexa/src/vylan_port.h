#pragma once

// The one door to the VYLAN library. Everything else in the library reaches
// the CAN net through this interface, so that the protocol engines can run
// against an in-process bus in tests and against libvylan in the library.

#include "vylan/vylan.h"

namespace obexa {

class VylanPort {
public:
    virtual ~VylanPort() = default;
    virtual VYLAN_RESULT open(int32_t net, uint32_t mode, int32_t txQueue, int32_t rxQueue, int32_t txTimeout,
                              int32_t rxTimeout, VYLAN_HANDLE* handle) = 0;
    virtual VYLAN_RESULT close(VYLAN_HANDLE handle) = 0;
    virtual VYLAN_RESULT status(VYLAN_HANDLE handle, CAN_IF_STATUS* status) = 0;
    virtual VYLAN_RESULT idAdd(VYLAN_HANDLE handle, int32_t id) = 0;
    virtual VYLAN_RESULT idDelete(VYLAN_HANDLE handle, int32_t id) = 0;
    virtual VYLAN_RESULT setBaudrate(VYLAN_HANDLE handle, uint32_t bitrate) = 0;
    // Queues frames and returns at once; count in/out.
    virtual VYLAN_RESULT send(VYLAN_HANDLE handle, const CMSG* frames, int32_t* count) = 0;
    // Sends and waits at most the handle's tx timeout; count in/out.
    virtual VYLAN_RESULT write(VYLAN_HANDLE handle, const CMSG* frames, int32_t* count) = 0;
    // Takes queued frames without waiting; count 0 when none.
    virtual VYLAN_RESULT take(VYLAN_HANDLE handle, CMSG* frames, int32_t* count) = 0;
    // Waits at most the handle's rx timeout (VYLAN_RX_TIMEOUT when it expires).
    virtual VYLAN_RESULT read(VYLAN_HANDLE handle, CMSG* frames, int32_t* count) = 0;
    virtual VYLAN_RESULT ioctl(VYLAN_HANDLE handle, uint32_t command, void* argument) = 0;
};

// The port in force: libvylan in the shared library, a test bus in the
// engine tests (the definition is chosen at link time).
VylanPort& vylanPort();

}  // namespace obexa
