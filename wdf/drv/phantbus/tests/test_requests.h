#pragma once

// Drives the driver core the way the I/O-control interface does, in one
// process: a net without the driver host, handles with their file contexts,
// and requests whose completion a test can wait for.

#include "phantbus/file_context.h"
#include "phantbus/nucleus_state.h"
#include "phantbus/request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace phantbus::test {

class TestNet {
public:
    explicit TestNet(uint32_t driverFlags = 0);
    ~TestNet();
    TestNet(const TestNet&) = delete;
    TestNet& operator=(const TestNet&) = delete;

    NetDescriptor& descriptor() { return descriptor_; }
    CAN_NODE& node() { return *descriptor_.node; }

    // Sets the bit rate as the bit-rate requests do.
    NTSTATUS setBitrate(uint32_t word);
    NTSTATUS setBitrateX(const BitrateSettingRecord& record);

private:
    NetDescriptor descriptor_;
};

struct Outcome {
    NTSTATUS status = STATUS_PENDING;
    size_t information = 0;
    std::vector<uint8_t> data;  // the first `information` bytes of the buffer

    template <typename T>
    std::vector<T> records() const
    {
        std::vector<T> out(information / sizeof(T));
        if (!out.empty())
            std::memcpy(out.data(), data.data(), out.size() * sizeof(T));
        return out;
    }
};

class PendingRequest {
public:
    PendingRequest(std::vector<uint8_t> input, size_t outputLength);

    const std::shared_ptr<Request>& request() const { return request_; }
    bool done() const;
    // The outcome once completed; fails the running test after 10 s.
    Outcome wait() const;
    std::optional<Outcome> waitFor(std::chrono::milliseconds timeout) const;
    void cancel() const { request_->cancel(); }

private:
    struct Shared {
        mutable std::mutex lock;
        mutable std::condition_variable completed;
        std::optional<Outcome> outcome;
    };
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<Request> request_;
};

class TestHandle {
public:
    TestHandle(TestNet& net, uint32_t mode, uint32_t txQueueSize = 64, uint32_t rxQueueSize = 64);
    ~TestHandle();
    TestHandle(const TestHandle&) = delete;
    TestHandle& operator=(const TestHandle&) = delete;

    NTSTATUS attachStatus() const { return attachStatus_; }
    FILE_CONTEXT& file() { return *file_; }
    void setTimeouts(uint32_t txMilliseconds, uint32_t rxMilliseconds);

    template <typename T>
    Outcome send(const std::vector<T>& frames)
    {
        return submitFrames(Op::Send, frames).wait();
    }
    template <typename T>
    PendingRequest startWrite(const std::vector<T>& frames)
    {
        return submitFrames(Op::Write, frames);
    }
    template <typename T>
    Outcome write(const std::vector<T>& frames)
    {
        return startWrite(frames).wait();
    }
    template <typename T>
    Outcome take(size_t count)
    {
        return submit(Op::Take, {}, count * sizeof(T), sizeof(T)).wait();
    }
    template <typename T>
    PendingRequest startRead(size_t count)
    {
        return submit(Op::Read, {}, count * sizeof(T), sizeof(T));
    }
    // Object mode: the records name the identifiers wanted.
    template <typename T>
    Outcome takeObjects(const std::vector<T>& wanted)
    {
        return submit(Op::Take, bytesOf(wanted), wanted.size() * sizeof(T), sizeof(T)).wait();
    }

    // A node request with the buffer sizes given; data holds the written bytes.
    Outcome node(uint32_t subCode, std::vector<uint8_t> input = {}, size_t outputLength = 0);
    template <typename T>
    T nodeRecord(uint32_t subCode)
    {
        const Outcome outcome = node(subCode, {}, sizeof(T));
        EXPECT_EQ(outcome.status, STATUS_SUCCESS) << "sub-code " << subCode;
        T record{};
        if (outcome.information == sizeof(T))
            std::memcpy(&record, outcome.data.data(), sizeof record);
        return record;
    }
    NTSTATUS setBitrate(uint32_t word);
    NTSTATUS setBitrateX(const BitrateSettingRecord& record);
    BitrateDetails bitrateDetails() { return nodeRecord<BitrateDetails>(NODE_BITRATE_DETAILS); }
    CAN_BUS_STATISTIC statistics() { return nodeRecord<CAN_BUS_STATISTIC>(NODE_BUS_STATISTIC); }

    // A transmit-object request with its records; start and stop take none.
    template <typename T>
    NTSTATUS txObjects(uint32_t mode, const std::vector<T>& records)
    {
        return txObjectRequest(mode, bytesOf(records), sizeof(T));
    }
    NTSTATUS scheduler(uint32_t mode) { return txObjectRequest(mode, {}, 0); }

    NTSTATUS enable(uint32_t first, uint32_t last);
    NTSTATUS enable(uint32_t id) { return enable(id, id); }
    NTSTATUS region(uint32_t identifier, uint32_t& count);
    NTSTATUS set29BitMask(uint32_t mask);
    NTSTATUS setAcceptance(uint32_t code, uint32_t mask, uint32_t kind);
    uint32_t queued();
    void flush();
    void abortRx();
    void abortTx();
    // The core's answer to the close; returns once the handle is gone.
    NTSTATUS close();

private:
    enum class Op { Send, Write, Take, Read };

    template <typename T>
    static std::vector<uint8_t> bytesOf(const std::vector<T>& records)
    {
        std::vector<uint8_t> bytes(records.size() * sizeof(T));
        if (!bytes.empty())
            std::memcpy(bytes.data(), records.data(), bytes.size());
        return bytes;
    }
    template <typename T>
    PendingRequest submitFrames(Op op, const std::vector<T>& frames)
    {
        return submit(op, bytesOf(frames), 0, sizeof(T));
    }
    PendingRequest submit(Op op, std::vector<uint8_t> input, size_t outputLength, size_t recordSize);
    NTSTATUS txObjectRequest(uint32_t mode, std::vector<uint8_t> input, size_t recordSize);

    TestNet& net_;
    std::unique_ptr<FILE_CONTEXT> file_;
    NTSTATUS attachStatus_;
};

// A classic frame; an identifier with bit 29 set is a 29-bit one.
CMSG frame(uint32_t id, std::initializer_list<uint8_t> data = {}, uint8_t extraLen = 0);
CMSG_T timedFrame(uint32_t id, uint64_t timestamp, std::initializer_list<uint8_t> data = {});
CMSG_X fdFrame(uint32_t id, uint8_t dlc, uint8_t fill);

// Extended bit-rate records.
BitrateSettingRecord fdRecord(int16_t mode, uint32_t nominal, uint32_t data, uint16_t flags = 0);
BitrateSettingRecord timingRecord(BitTiming nominal, uint16_t flags = 0);

// Frames of a handle that arrive within the time given, at most count.
std::vector<CMSG_T> collect(TestHandle& handle, size_t count, std::chrono::milliseconds patience);

// The frames and events that reach receiver before a marker frame that
// sender sends now: whatever the net sent earlier arrives before it. The
// receiver must take the marker's identifier.
std::vector<CMSG_T> arrivedBeforeMarker(TestHandle& sender, TestHandle& receiver, uint32_t markerId);

// A clock that stands still until the test moves it, installed for the life
// of the object; it starts where the system's clock stands, so timers armed
// before keep their time.
class ManualClock : public OsifClock {
public:
    ManualClock() : ManualClock(osif_perf_counter()) { }
    explicit ManualClock(int64_t start) : now_(start) { osif_set_clock(this); }
    ~ManualClock() override { osif_set_clock(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    int64_t now() const override { return now_.load(); }
    // Moves to tick and returns once every timer due by then has run.
    void moveTo(int64_t tick)
    {
        now_ = tick;
        osif_clock_moved();
    }

private:
    std::atomic<int64_t> now_;
};

}  // namespace phantbus::test
