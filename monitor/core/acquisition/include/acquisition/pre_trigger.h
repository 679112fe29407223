#pragma once

#include "core/frame_records.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class CCaptureBuffer;
namespace processing {
class CLogFileWriter;
}

// The frames captured before a trigger fired, handed from frame intake to
// the pre-trigger writer thread, which writes them into the pre-trigger
// file at idle priority.
class PreTriggerWriter {
public:
    explicit PreTriggerWriter(CCaptureBuffer& capture);
    ~PreTriggerWriter();
    PreTriggerWriter(const PreTriggerWriter&) = delete;
    PreTriggerWriter& operator=(const PreTriggerWriter&) = delete;

    // Sizes the arrays for a run; false (capacity 0) when memory ran short.
    bool Resize(std::uint32_t capacity);
    // Starts the thread once per process.
    void StartThread();
    bool ThreadExists() const { return thread_.joinable(); }
    // Ends the thread; false when it did not end within the limit.
    bool Stop(std::chrono::milliseconds limit);

    // A new run: nothing handed over yet.
    void BeginRun();
    // Waits while a hand-off is being written; false when the limit ran out.
    bool WaitUntilWritten(std::chrono::milliseconds limit);

    // Receive thread: copies the newest frames of the capture buffer and
    // wakes the thread. Needs a writer and capacity; once per run.
    void HandOff(processing::CLogFileWriter* writer, bool fdMode);

    std::uint32_t Capacity() const { return capacity_; }
    std::uint32_t Pending() const { return pending_; }
    bool HandedOff() const { return handedOff_; }
    bool Empty() const { return empty_; }
    // Automatic restart: a written hand-off may be followed by a new one.
    void ResetIfWritten();

private:
    void run();
    void writeHandedOff();

    CCaptureBuffer& capture_;
    std::vector<CapturedFrame> frames_;
    std::vector<FrameTimeRecord> times_;
    std::vector<FdDataRef> fdRefs_;
    std::atomic<std::uint32_t> capacity_{0};
    std::atomic<std::uint32_t> pending_{0};
    std::atomic<std::uint32_t> fdCount_{0};
    std::atomic<bool> handedOff_{false};
    std::atomic<bool> empty_{false};
    std::atomic<bool> fdMode_{false};
    std::atomic<processing::CLogFileWriter*> writer_{nullptr};
    std::vector<std::uint8_t> outBuffer_;

    std::mutex lock_;
    std::condition_variable event_;  // auto-reset: signalled_ is taken by the waiter
    bool signalled_ = false;
    bool stop_ = false;
    std::condition_variable written_;
    std::thread thread_;
    bool threadEnded_ = false;
};
