/*
 * Exchanges single event frames with the receiver over the handle's net. A request enables the
 * event ID, writes an empty frame, reads one frame back and disables the ID again, all under the
 * handle's mutex; send writes one frame and takes no lock. The bit rate guard is separate: neither
 * function sets a rate itself.
 */
#include "receiver_link.h"

#include <cstring>

namespace chrona {
namespace {

class RequestLock {
public:
    explicit RequestLock(QormMutex& mutex) : mutex_(mutex) { qormMutexLock(&mutex_); }
    ~RequestLock() { qormMutexUnlock(&mutex_); }
    RequestLock(const RequestLock&) = delete;
    RequestLock& operator=(const RequestLock&) = delete;

private:
    QormMutex& mutex_;
};

}  // namespace

VYLAN_RESULT request(ChronaHandle& handle, int32_t event, unsigned length, void* destination)
{
    CMSG frame{};
    VYLAN_RESULT result = VYLAN_SUCCESS;
    {
        RequestLock lock(handle.requestMutex);
        result = canIdAdd(handle.net, event);
        if (result != VYLAN_SUCCESS)
            return result;
        frame.id = event;
        frame.len = 0;
        int32_t count = 1;
        result = canWrite(handle.net, &frame, &count, nullptr);
        // A write that succeeds without sending exactly one frame counts as a transmit error, so
        // no read waits for a reply.
        if (result == VYLAN_SUCCESS && count != 1)
            result = VYLAN_TX_ERROR;
        if (result == VYLAN_SUCCESS) {
            count = 1;
            result = canRead(handle.net, &frame, &count, nullptr);
        }
        // The ID is removed even after a failed write or read, and the earlier error is the one
        // reported.
        const VYLAN_RESULT deleted = canIdDelete(handle.net, event);
        if (result == VYLAN_SUCCESS)
            result = deleted;
    }
    // On failure destination stays untouched. The caller keeps length within frame.data.
    if (result == VYLAN_SUCCESS)
        std::memcpy(destination, frame.data, length);
    return result;
}

VYLAN_RESULT send(ChronaHandle& handle, int32_t event, const void* data, unsigned length)
{
    CMSG frame{};
    frame.id = event;
    frame.len = uint8_t(length);
    std::memcpy(frame.data, data, length);
    int32_t count = 1;
    const VYLAN_RESULT result = canWrite(handle.net, &frame, &count, nullptr);
    return result == VYLAN_SUCCESS && count != 1 ? VYLAN_TX_ERROR : result;
}

BitrateGuard::BitrateGuard(VYLAN_HANDLE net) : net_(net)
{
    uint32_t baud = 0;
    // set_ records only a rate this guard really set, so the destructor never clears one it found.
    if (canGetBaudrate(net_, &baud) == VYLAN_SUCCESS && baud == VYLAN_NO_BAUDRATE)
        set_ = canSetBaudrate(net_, VYLAN_BAUD_LISTEN_ONLY) == VYLAN_SUCCESS;
}

BitrateGuard::~BitrateGuard()
{
    if (set_)
        canSetBaudrate(net_, VYLAN_NO_BAUDRATE);
}

}  // namespace chrona
