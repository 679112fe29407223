#pragma once

#include "acquisition/frame_intake.h"
#include "acquisition/reception_flags.h"
#include "net/entry_points.h"
#include "net/net_session.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CAcceptanceFilter;
class CStatisticsEngine;

// How the receive thread reaches the receive handle: the blocking read,
// the take that does not wait, and the flush. A test feeds results here.
class ReceiveReader {
public:
    virtual ~ReceiveReader() = default;
    virtual VYLAN_RESULT Read(std::uint8_t* records, std::int32_t& count) = 0;
    virtual VYLAN_RESULT Take(std::uint8_t* records, std::int32_t& count) = 0;
    virtual void Flush() = 0;
};

// The read and take entry points of the record format on one handle.
std::unique_ptr<ReceiveReader> MakeVylanReader(const NetEntryPoints& vylan, VYLAN_HANDLE handle,
                                               std::int32_t recordFormat);

// Which read errors end reception. Network boards ("ETH", not "USB") ride
// out a streak of errors at most 2 s apart for up to 20 s; on every other
// board the first error is fatal.
class ReceiveErrorStreak {
public:
    explicit ReceiveErrorStreak(bool tolerant) : tolerant_(tolerant) { }
    // A good read or a time-out ends the streak.
    void End() { open_ = false; }
    void Reset();
    // True when reception goes on after this error.
    bool OnError(VYLAN_RESULT result, std::uint32_t tick);
    VYLAN_RESULT LastError() const { return lastError_; }

private:
    bool tolerant_;
    bool open_ = false;
    bool fatal_ = false;
    std::uint32_t start_ = 0;
    std::uint32_t lastTick_ = 0;
    VYLAN_RESULT lastError_ = VYLAN_SUCCESS;
};

struct ReceiveThreadSetup {
    ReceiveRoad road;
    bool linMode = false;
    bool tolerantBoard = false;  // "ETH" and not "USB" in the board name
    bool fileLoggingActive = false;
    CAcceptanceFilter* filter = nullptr;  // the software 29-bit check; null: none
    std::uint64_t startTimestamp = 0;
    std::function<std::uint32_t()> tickCount;  // milliseconds; empty: the system's
};

// The only reader of the receive handle. It ends by itself when reception
// stops, a fatal error comes, or the handle is closed under its read.
class ReceiveThread final : public net::ReceiveThreadControl {
public:
    ReceiveThread(ReceptionFlags& flags, FrameIntake& intake, CStatisticsEngine& statistics, CCaptureBuffer& capture);
    ~ReceiveThread() override;

    bool Start(std::unique_ptr<ReceiveReader> reader, const ReceiveThreadSetup& setup);
    bool Exists() const override;
    bool WaitForEnd(std::chrono::milliseconds limit) override;
    void Abandon() override;
    bool Abandoned() const { return abandoned_; }

private:
    void run();
    void startUpDrain();
    void handleBatch(std::uint32_t count);
    std::uint32_t filterReceivedFrames(std::uint8_t* records, std::uint32_t count) const;
    bool batchingTest() const;
    std::uint32_t tick() const;

    ReceptionFlags& flags_;
    FrameIntake& intake_;
    CStatisticsEngine& statistics_;
    CCaptureBuffer& capture_;
    std::unique_ptr<ReceiveReader> reader_;
    ReceiveThreadSetup setup_;
    std::vector<std::uint8_t> records_;
    std::vector<FrameTimeRecord> times_;
    std::thread thread_;
    mutable std::mutex lock_;
    std::condition_variable ended_;
    bool running_ = false;
    bool abandoned_ = false;
};
