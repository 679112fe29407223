// The records every part of the gateway plug-in works on: one context per
// gateway instance (its connection, threads, filters and transmit ring) and
// one handle per open VYLAN handle.
#pragma once

#include "qorm/qorm.h"
#include "vylan/vylan.h"
#include "vylan/vylan_plugin.h"

#include <atomic>
#include <cstdint>

namespace vylaneth {

constexpr int kContexts = 100;
constexpr int kHandleSlots = 512;
constexpr int kFilterIndexes = 2305;
constexpr int kFilterListSize = 16;  // ended by -1: at most 15 handles
constexpr int kEventFilterBase = 2048;
constexpr int kAll29BitFilter = 2304;
constexpr int kTxRingSize = 1024;
constexpr int kFrameRecordSize = 36;
constexpr int kCmdHeaderSize = 24;
constexpr int kMaxPayload = 1024;
constexpr int kMaxInFlight = 16;
constexpr uint32_t kNoBitrate = 0x7FFFFFFF;

// Handle flags.
constexpr uint32_t kTxAborted = 0x2;
constexpr uint32_t kRxAborted = 0x4;
constexpr uint32_t kWriterBlocked = 0x1000;
constexpr uint32_t kWriterWaitsConfirm = 0x2000;
constexpr uint32_t kReaderBlocked = 0x4000;
constexpr uint32_t kReaderWaitsFrames = 0x8000;

// Command flags.
constexpr uint32_t kReplyArrived = 0x1;
constexpr uint32_t kReplyWaiting = 0x2;
constexpr uint32_t kReplyTimedOut = 0x4;

struct QueueEntry {
    CMSG frame;
    uint64_t timestamp;
};
static_assert(sizeof(QueueEntry) == 24);

struct CanEthHandle {
    int32_t context = 0;
    int32_t rxSize = 0, txSize = 0;
    QormTimer rxTimer = QORM_NO_TIMER, txTimer = QORM_NO_TIMER;
    uint64_t rxTimeout = 0, txTimeout = 0;
    QormCond rxCond{}, txCond{};
    int32_t rxWrite = 0, rxRead = 0;
    uint32_t rxResult = 0, txResult = 0;
    uint32_t flags = 0;
    int32_t txWrite = 0, txConfirmed = 0, txNext = 0;
    // Frames that were in flight when a write forgot them: their echoes
    // must confirm nothing.
    int32_t staleEchoes = 0;
    uint32_t mode = 0;
    QueueEntry* rxRing = nullptr;
    QueueEntry* txQueue = nullptr;
    int32_t idCount = 0;
    int32_t index = -1;
    uint32_t rxWake = 0;
    int32_t txArmed = 0;
    VylanPluginRecord* record = nullptr;
};

struct ThreadSlot {
    QormThread thread{};
    std::atomic<int32_t> state{0};
    std::atomic<int32_t> run{0};
};

struct CanEthContext {
    int32_t Net = 0;
    char PeerName[256] = {};
    uint32_t address = 0;  // network order
    uint16_t port = 0;
    std::atomic<int> socket{-1};
    std::atomic<int32_t> connected{0};
    std::atomic<int32_t> txFailed{0};
    uint64_t lastDrop = 0;
    std::atomic<int> connectSocket{-1};
    std::atomic<int32_t> connecting{0};
    std::atomic<int32_t> sessionOpen{0};
    int32_t openHandles = 0;
    int32_t resolved = 0;
    int32_t threadsStarted = 0;
    ThreadSlot rxThread, txThread, keepAliveThread;
    QormMutex timeLock{};
    VylanPluginRecord* handles[kHandleSlots] = {};
    int32_t filter[kFilterIndexes][kFilterListSize] = {};
    QormMutex lock{};
    QormMutex cmdLock{};
    QormMutex replyLock{};
    QormMutex rangeLock{};
    // Whole records only: the transmit thread and the command senders share
    // one stream.
    QormMutex sendLock{};
    QormCond replyCond{};
    QormTimer cmdTimer = QORM_NO_TIMER;
    uint32_t cmdFlags = 0;
    uint32_t awaitedSequence = 0;
    uint32_t txWake = 0;
    QormCond txCond{};
    uint8_t cmdBuffer[kCmdHeaderSize + kMaxPayload] = {};
    uint32_t bitrate = kNoBitrate;
    uint32_t gatewayNet = 0;
    uint32_t sequence = 0;
    QormMutex sequenceLock{};
    uint16_t txWrite = 0, txRead = 0;
    uint8_t txRing[kTxRingSize][kFrameRecordSize] = {};
    int32_t txRingSize = kTxRingSize;
    uint32_t sessionTag = 0;
    uint64_t lastSend = 0, lastReceive = 0;
    int32_t CmdTimeout = 2500, ConnTimeout = 2500, KeepAliveTime = 2500, ServerSendTimeout = 1000, TCPNoDelay = 1;
    uint16_t features = 0;
    // Bytes read from the socket ahead of the record being taken apart;
    // only the receive thread reads the socket.
    uint8_t rxBuffer[65536] = {};
    size_t rxBegin = 0, rxEnd = 0;
    int32_t instance = 0;
    bool locksCreated = false;
};

CanEthContext& context(int index);
inline CanEthContext& contextOf(const CanEthHandle& handle)
{
    return context(handle.context);
}

// The handle of a record that is open, or null.
CanEthHandle* handleOf(const VylanPluginRecord* record);

uint64_t now();
void sleepMs(uint64_t milliseconds);
void armTimer(QormTimer timer, uint64_t nanoseconds);
void disarmTimer(QormTimer timer);

struct Locked {
    explicit Locked(QormMutex& m) : mutex(m) { qormMutexLock(&mutex); }
    ~Locked() { qormMutexUnlock(&mutex); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    QormMutex& mutex;
};

}  // namespace vylaneth
