// The gateway side of the plug-in's TCP protocol, on 127.0.0.1, for tests
// and benchmarks: answers the set-up, keeps a bit rate and identifiers,
// echoes frames and sends frames and events; on command it misbehaves.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace gatewaysim {

struct Frame {
    uint8_t type = 0;
    uint32_t id = 0;  // CTXM: the full identifier
    uint8_t len = 0;
    uint8_t data[8] = {};
    uint16_t tag = 0;
};

class GatewaySim {
public:
    GatewaySim();
    ~GatewaySim();
    GatewaySim(const GatewaySim&) = delete;
    GatewaySim& operator=(const GatewaySim&) = delete;

    uint16_t port() const { return port_; }

    // Behaviour.
    std::atomic<bool> silent{false};  // accepts, never answers
    std::atomic<bool> answerKeepAlive{true};
    std::atomic<bool> refuseFrames{false};  // TXERR instead of echoes
    std::atomic<bool> echoFrames{true};
    std::atomic<int> replyDelayMs{0};
    std::atomic<uint32_t> sessionNumber{1};
    std::atomic<uint16_t> features{0x0800};

    // Actions.
    void dropConnection();
    // Drops the connection and forgets bit rate and identifiers.
    void restartWithoutBitrate();
    void sendBytes(const std::vector<uint8_t>& bytes);
    // A CRXM record: types 0/15 frames (lost count in tag), 13/10 events.
    void sendFrame(uint8_t type, uint32_t id, uint8_t len, const uint8_t* data, uint16_t tagOrLost = 0,
                   uint64_t timestamp = 0);
    void sendFrames(uint32_t id, int count);  // type-0 frames in one write

    // Observations.
    uint32_t bitrate() const;
    std::set<uint32_t> identifiers() const;
    std::vector<std::vector<uint8_t>> commands() const;  // each request as received
    std::vector<Frame> frames() const;  // CTXM records received
    size_t frameCount() const;
    int connections() const { return connections_; }
    bool connected() const;
    void clearLog();

private:
    void serve();
    void handleClient(int client);
    bool handleCommand(const uint8_t* record, size_t size);
    void handleFrame(const uint8_t* record);
    void writeAll(const uint8_t* bytes, size_t size);

    int listener_ = -1;
    uint16_t port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    int client_ = -1;
    uint32_t bitrate_ = 0x7FFFFFFF;
    std::set<uint32_t> identifiers_;
    std::vector<std::vector<uint8_t>> commands_;
    std::vector<Frame> frames_;
    size_t frameCount_ = 0;
    std::mutex sendMutex_;
    std::thread thread_;
};

}  // namespace gatewaysim
