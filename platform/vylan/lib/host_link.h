#pragma once

#include "wdfhost/wire.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace vylan {

// One connection of this process to a device socket of the driver host,
// shared by every handle on that device. Calls from any number of threads
// are in flight at once, each under its own request id. One waiting caller
// at a time reads the socket and hands each completion to its caller, so a
// lone caller gets its answer without waking another thread; when its own
// answer has come, it passes the reading on to a caller still waiting. Only
// a caller writes into its own output: another caller's answer is read
// aside and copied out by that caller. When the host goes, every call ends
// at once with kHostGoneStatus; a call whose answer does not come by its
// deadline ends with VYLAN_SOCK_CMD_TIMEOUT.
class HostLink {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

    // Connects to the socket, within a bounded time; nothing when no host of
    // this user listens there (error then holds the errno of the failure:
    // EPERM for a socket of another user, EAGAIN when the host does not
    // take the connection in time).
    static std::shared_ptr<HostLink> connect(const std::filesystem::path& socket, int& error);
    ~HostLink();
    HostLink(const HostLink&) = delete;
    HostLink& operator=(const HostLink&) = delete;

    struct Result {
        uint32_t status = 0;
        uint32_t fileId = 0;
        size_t information = 0;  // bytes the driver reports done
        size_t returned = 0;  // bytes copied to the output
    };

    // One request; the completion's bytes land in output (at most
    // outputLength of them). Input and output may be the same memory.
    Result call(wdf::wire::Kind kind, uint32_t fileId, uint32_t controlCode, const void* input, size_t inputLength,
                void* output, size_t outputLength, Clock::time_point deadline);

    bool alive() const { return alive_; }

private:
    struct Waiter {
        void* output = nullptr;
        size_t outputLength = 0;
        std::vector<uint8_t> readAside;  // the answer, when another caller read it
        bool done = false;
        Result result;
        std::condition_variable wake;  // done, or the reading is free
    };

    enum class Read { Done, TimedOut, Gone };
    static constexpr size_t kInboxSize = 64 * 1024;
    static constexpr int kStallTicks = 10;

    explicit HostLink(int fd);
    // Reads one completion and hands it to its caller (self is the reading
    // caller's own). TimedOut when no answer began by the deadline.
    Read readCompletion(Waiter& self, Clock::time_point deadline);
    // Receives more into the inbox: what the socket has, at least a byte.
    Read fill(Clock::time_point deadline, bool midAnswer);
    // The next length bytes of the answer into destination (dropped when
    // null), from the inbox first.
    Read take(void* destination, size_t length);
    // Every call still waiting ends with kHostGoneStatus; mutex_ held.
    void fail();

    const int fd_;
    std::atomic<bool> alive_{true};
    std::atomic<uint32_t> nextRequestId_{1};
    std::mutex writeMutex_;
    std::mutex mutex_;
    std::map<uint32_t, Waiter*> waiters_;
    bool reading_ = false;  // a caller reads the socket for all of them
    // Received and not yet handed on; only the reading caller touches it.
    std::vector<uint8_t> inbox_;
    size_t inboxStart_ = 0;
    size_t inboxEnd_ = 0;
};

}  // namespace vylan
