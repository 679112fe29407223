/*
 * Copies the newest captured frames out of the capture buffer and writes them to a log on a
 * background thread. Resize sets how many frames a hand-off may take, HandOff fills the arrays and
 * sets pending_, and run() wakes, writes and sets empty_. handedOff_ lets one hand-off through
 * until BeginRun, Resize or ResetIfWritten clears it. The frame arrays are read without lock_, so
 * nothing may resize or refill them between a hand-off and empty_.
 */
#include "acquisition/pre_trigger.h"

#include "core/capture_buffer.h"
#include "core/capture_lock.h"
#include "processing/log_writer.h"
#include "win/priority.h"
#include "win/thread_message.h"

#include <algorithm>
#include <new>

namespace {
constexpr std::size_t kOutputBufferBytes = 980000;
}

PreTriggerWriter::PreTriggerWriter(CCaptureBuffer& capture) : capture_(capture), outBuffer_(kOutputBufferBytes)
{ }

PreTriggerWriter::~PreTriggerWriter()
{
    Stop(std::chrono::milliseconds::max());
}

bool PreTriggerWriter::Resize(std::uint32_t capacity)
{
    handedOff_ = false;
    empty_ = false;
    try {
        frames_.assign(capacity, CapturedFrame{});
        times_.assign(capacity, FrameTimeRecord{});
        fdRefs_.assign(capacity, FdDataRef{});
        capacity_ = capacity;
        return true;
    } catch (const std::bad_alloc&) {
        // Out of memory leaves capacity_ at 0, which HandOff tests, so pre-trigger writing is off
        // instead of working on arrays of unequal size.
        frames_ = {};
        times_ = {};
        fdRefs_ = {};
        capacity_ = 0;
        return false;
    }
}

void PreTriggerWriter::StartThread()
{
    if (thread_.joinable())
        return;
    thread_ = std::thread([this] { run(); });
}

void PreTriggerWriter::BeginRun()
{
    handedOff_ = false;
    empty_ = false;
}

void PreTriggerWriter::ResetIfWritten()
{
    if (handedOff_ && empty_) {
        handedOff_ = false;
        empty_ = false;
    }
}

bool PreTriggerWriter::Stop(std::chrono::milliseconds limit)
{
    if (!thread_.joinable())
        return true;
    std::unique_lock guard(lock_);
    stop_ = true;
    signalled_ = true;
    event_.notify_all();
    if (!written_.wait_for(guard, limit, [this] { return threadEnded_; })) {
        // The detached thread still uses this object, so after a false return the object has to
        // outlive it.
        guard.unlock();
        thread_.detach();
        return false;
    }
    guard.unlock();
    thread_.join();
    return true;
}

bool PreTriggerWriter::WaitUntilWritten(std::chrono::milliseconds limit)
{
    std::unique_lock guard(lock_);
    return written_.wait_for(guard, limit,
                             [this] { return !handedOff_ || empty_ || threadEnded_ || !thread_.joinable(); });
}

void PreTriggerWriter::HandOff(processing::CLogFileWriter* writer, bool fdMode)
{
    if (!writer || capacity_ == 0 || handedOff_)
        return;
    handedOff_ = true;
    const std::uint32_t stored = capture_.GetCount();
    // With 1000 frames stored and a capacity of 300, n is 300 and the copy starts at row 700, so
    // the latest frames are taken.
    std::uint32_t n = std::min(stored, capacity_.load());
    if (n == 0) {
        std::lock_guard guard(lock_);
        empty_ = true;
        written_.notify_all();
        return;
    }
    fdMode_ = fdMode;
    // The use begun here lasts until writeHandedOff has read the FD payloads; the EndUse there is
    // its counterpart.
    if (fdMode)
        capture_.BeginUse();
    std::uint32_t fdCount = 0;
    capture_.GetFrames(stored - n, false, frames_.data(), times_.data(), nullptr, nullptr, n, &fdCount);
    if (fdMode && fdCount != 0) {
        std::uint32_t refs = n;
        capture_.GetFdRefs(stored - n, fdRefs_.data(), refs);
    }
    fdCount_ = fdCount;
    writer_ = writer;
    std::lock_guard guard(lock_);
    pending_ = n;
    if (n != 0) {
        signalled_ = true;
        event_.notify_all();
    } else {
        empty_ = true;
        written_.notify_all();
    }
}

void PreTriggerWriter::writeHandedOff()
{
    const std::uint32_t n = pending_;
    if (fdMode_) {
        if (fdCount_ != 0)
            capture_.ReadFdPayloads(true, fdRefs_.data(), times_.data(), frames_.data(), n);
        std::lock_guard lock(g_captureLock);
        capture_.EndUse();
    }
    processing::CLogFileWriter* writer = writer_;
    for (std::uint32_t i = 0; i < n && writer; ++i)
        writer->WriteFrames(&frames_[i], processing::FrameRecordMode::OwnTime, sizeof(CapturedFrame), outBuffer_.data(),
                            outBuffer_.size(), 0, &times_[i], 1, true);
}

void PreTriggerWriter::run()
{
    win::SetThreadPriority(win::GetCurrentThreadId(), win::THREAD_PRIORITY_IDLE);
    std::unique_lock guard(lock_);
    while (!stop_) {
        if (pending_ > 0) {
            guard.unlock();
            writeHandedOff();
            guard.lock();
            pending_ = 0;
            empty_ = true;
            written_.notify_all();
        }
        // Stop may set signalled_ while frames are being written without the lock; the flag keeps
        // that wake-up, which a bare notify would lose.
        event_.wait(guard, [this] { return signalled_; });
        signalled_ = false;
    }
    threadEnded_ = true;
    written_.notify_all();
}
