#pragma once

// An in-process CAN net behind the library's VYLAN port, for the engine
// tests. Handles have identifier filters and receive queues; a frame sent
// by one handle reaches the other handles that enabled its identifier, and
// the peer, which may answer at once. Time passes only while a read finds
// nothing: it ends with the receive timeout and the bus clock moves on by it.

#include "vylan_port.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace obexa::test {

struct OpenCall {
    int32_t net;
    uint32_t mode;
    int32_t txQueue;
    int32_t rxQueue;
    int32_t txTimeout;
    int32_t rxTimeout;
};

struct IoctlCall {
    VYLAN_HANDLE handle;
    uint32_t command;
    int64_t value;  // the 32-bit argument, or 0 for none and records
};

class FakeBus final : public VylanPort {
public:
    using Peer = std::function<std::vector<CMSG>(const CMSG&)>;

    void reset();
    void setPeer(Peer peer) { peer_ = std::move(peer); }
    // A frame from another node: every handle that enabled its id gets it.
    void deliver(const CMSG& frame);

    // Faults to play.
    uint16_t vylanVersion = 0x2602;
    VYLAN_RESULT openResult = VYLAN_SUCCESS;
    std::map<int32_t, VYLAN_RESULT> idAddResults;
    std::map<uint32_t, VYLAN_RESULT> ioctlResults;
    VYLAN_RESULT setBaudrateResult = VYLAN_SUCCESS;
    // Frames one read takes at most (0: all it asks for), as on a real bus,
    // where a block reaches the reader a few frames at a time.
    int32_t readLimit = 0;

    // What happened.
    size_t openHandleCount() const { return handles_.size(); }
    const std::vector<OpenCall>& opens() const { return opens_; }
    const std::vector<IoctlCall>& ioctls() const { return ioctls_; }
    const std::vector<CMSG>& sent() const { return sent_; }
    const std::vector<std::pair<VYLAN_HANDLE, uint32_t>>& bitrates() const { return bitrates_; }
    std::set<int32_t> enabledIds(VYLAN_HANDLE handle) const;
    std::vector<VYLAN_HANDLE> handles() const;
    int64_t elapsedMs() const { return elapsedMs_; }
    size_t queued(VYLAN_HANDLE handle) const;

    VYLAN_RESULT open(int32_t net, uint32_t mode, int32_t txQueue, int32_t rxQueue, int32_t txTimeout,
                      int32_t rxTimeout, VYLAN_HANDLE* handle) override;
    VYLAN_RESULT close(VYLAN_HANDLE handle) override;
    VYLAN_RESULT status(VYLAN_HANDLE handle, CAN_IF_STATUS* status) override;
    VYLAN_RESULT idAdd(VYLAN_HANDLE handle, int32_t id) override;
    VYLAN_RESULT idDelete(VYLAN_HANDLE handle, int32_t id) override;
    VYLAN_RESULT setBaudrate(VYLAN_HANDLE handle, uint32_t bitrate) override;
    VYLAN_RESULT send(VYLAN_HANDLE handle, const CMSG* frames, int32_t* count) override;
    VYLAN_RESULT write(VYLAN_HANDLE handle, const CMSG* frames, int32_t* count) override;
    VYLAN_RESULT take(VYLAN_HANDLE handle, CMSG* frames, int32_t* count) override;
    VYLAN_RESULT read(VYLAN_HANDLE handle, CMSG* frames, int32_t* count) override;
    VYLAN_RESULT ioctl(VYLAN_HANDLE handle, uint32_t command, void* argument) override;

private:
    struct Handle {
        int32_t rxTimeout = 0;
        std::set<int32_t> ids;
        std::vector<CMSG> queue;
    };

    Handle* find(VYLAN_HANDLE handle);
    VYLAN_RESULT transmit(VYLAN_HANDLE from, const CMSG* frames, int32_t* count);

    std::map<VYLAN_HANDLE, Handle> handles_;
    VYLAN_HANDLE nextHandle_ = 1;
    Peer peer_;
    std::vector<OpenCall> opens_;
    std::vector<IoctlCall> ioctls_;
    std::vector<CMSG> sent_;
    std::vector<std::pair<VYLAN_HANDLE, uint32_t>> bitrates_;
    int64_t elapsedMs_ = 0;
};

FakeBus& fakeBus();

}  // namespace obexa::test
