/*
 * Runs the thread that reads frame batches from the driver and passes them to the intake, or just
 * to the statistics while reception is paused. run() clears out old frames on its first pass, then
 * reads, filters and hands over until a flag or an error ends it, and clears running_ last.
 * Control comes through the shared flags: receptionRunning has to be set before Start, or the
 * first pass ends the thread. A ReceiveErrorStreak decides when repeated read errors stop
 * reception.
 */
#include "acquisition/receive_thread.h"

#include "acquisition/statistics_engine.h"
#include "net/acceptance_filter.h"
#include "win/clock.h"

#include <cstring>

namespace {

constexpr std::uint32_t kRecordRoom = sizeof(CMSG_X);
constexpr int kDrainTakes = 5;
constexpr std::uint32_t kStreakGap = 2000;
constexpr std::uint32_t kStreakLimit = 20000;
constexpr std::int32_t kSmallBatch = 5000;

class VylanReader final : public ReceiveReader {
public:
    VylanReader(const NetEntryPoints& vylan, VYLAN_HANDLE handle, std::int32_t format)
        : vylan_(vylan), handle_(handle), format_(format)
    { }
    VYLAN_RESULT Read(std::uint8_t* records, std::int32_t& count) override
    {
        // count goes in as the number of records that fit and comes back as the number read;
        // format_ tells how the raw bytes are laid out, and an unlisted format is read as plain
        // CMSG.
        switch (format_) {
        case kRecordCmsgT:
            return vylan_.canReadT(handle_, reinterpret_cast<CMSG_T*>(records), &count, nullptr);
        case kRecordCmsgX:
            return vylan_.canReadX(handle_, reinterpret_cast<CMSG_X*>(records), &count, nullptr);
        default:
            return vylan_.canRead(handle_, reinterpret_cast<CMSG*>(records), &count, nullptr);
        }
    }
    VYLAN_RESULT Take(std::uint8_t* records, std::int32_t& count) override
    {
        switch (format_) {
        case kRecordCmsgT:
            return vylan_.canTakeT(handle_, reinterpret_cast<CMSG_T*>(records), &count);
        case kRecordCmsgX:
            return vylan_.canTakeX(handle_, reinterpret_cast<CMSG_X*>(records), &count);
        default:
            return vylan_.canTake(handle_, reinterpret_cast<CMSG*>(records), &count);
        }
    }
    void Flush() override { vylan_.canIoctl(handle_, VYLAN_IOCTL_FLUSH_RX_FIFO, nullptr); }

private:
    const NetEntryPoints& vylan_;
    VYLAN_HANDLE handle_;
    std::int32_t format_;
};

std::uint64_t timestampOf(const std::uint8_t* record, std::int32_t format)
{
    // Formats other than CMSG_X are read at the CMSG_T offset, so this is only for records that
    // carry a time stamp. memcpy avoids reading a 64-bit value through a misaligned pointer.
    std::uint64_t timestamp = 0;
    std::memcpy(&timestamp,
                record + (format == kRecordCmsgX ? offsetof(CMSG_X, timestamp) : offsetof(CMSG_T, timestamp)),
                sizeof timestamp);
    return timestamp;
}

}  // namespace

std::unique_ptr<ReceiveReader> MakeVylanReader(const NetEntryPoints& vylan, VYLAN_HANDLE handle,
                                               std::int32_t recordFormat)
{
    return std::make_unique<VylanReader>(vylan, handle, recordFormat);
}

void ReceiveErrorStreak::Reset()
{
    open_ = false;
    fatal_ = false;
    lastError_ = VYLAN_SUCCESS;
}

bool ReceiveErrorStreak::OnError(VYLAN_RESULT result, std::uint32_t tick)
{
    if (fatal_)
        return false;
    lastError_ = result;
    // Errors no more than 2000 ms apart form one streak, and the unsigned differences stay right
    // when the tick count wraps. With errors at 0, 1500, 3000 and so on, a tolerant board still
    // passes at 19500, and the error at 21000 is fatal because it lies more than 20000 after the
    // start.
    if (open_ && tick - lastTick_ <= kStreakGap) {
        lastTick_ = tick;
        if (tick - start_ > kStreakLimit)
            fatal_ = true;
    } else {
        open_ = true;
        start_ = lastTick_ = tick;
    }
    // Without tolerant_ the first error already returns false, which ends reception.
    return !fatal_ && tolerant_;
}

ReceiveThread::ReceiveThread(ReceptionFlags& flags, FrameIntake& intake, CStatisticsEngine& statistics,
                             CCaptureBuffer& capture)
    : flags_(flags), intake_(intake), statistics_(statistics), capture_(capture),
      records_(std::size_t(kReceiveBatch) * kRecordRoom), times_(kReceiveBatch)
{ }

ReceiveThread::~ReceiveThread()
{
    if (thread_.joinable())
        thread_.join();
}

bool ReceiveThread::Start(std::unique_ptr<ReceiveReader> reader, const ReceiveThreadSetup& setup)
{
    if (thread_.joinable())
        thread_.join();
    reader_ = std::move(reader);
    setup_ = setup;
    {
        // running_ is set before the thread exists; if run() set it, a WaitForEnd right after
        // Start could take the thread for ended.
        std::lock_guard guard(lock_);
        running_ = true;
        abandoned_ = false;
    }
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        std::lock_guard guard(lock_);
        running_ = false;
        return false;
    }
    return true;
}

bool ReceiveThread::Exists() const
{
    std::lock_guard guard(lock_);
    return running_;
}

bool ReceiveThread::WaitForEnd(std::chrono::milliseconds limit)
{
    std::unique_lock guard(lock_);
    if (!ended_.wait_for(guard, limit, [this] { return !running_; }))
        return false;
    guard.unlock();
    if (thread_.joinable())
        thread_.join();
    return true;
}

void ReceiveThread::Abandon()
{
    std::lock_guard guard(lock_);
    // run() goes on using this object after the detach, so the object has to stay alive until that
    // thread ends.
    abandoned_ = true;
    if (thread_.joinable())
        thread_.detach();
}

std::uint32_t ReceiveThread::tick() const
{
    return setup_.tickCount ? setup_.tickCount() : win::GetTickCount();
}

// Whether the system's 2 ms sleeps are accurate to 5 ms, five times.
bool ReceiveThread::batchingTest() const
{
    // The time is rounded to whole milliseconds: a sleep of 5499 us counts as 5 and passes, one of
    // 5500 us counts as 6 and fails the test.
    const std::int64_t frequency = win::QueryPerformanceFrequency();
    for (int i = 0; i < 5; ++i) {
        const std::int64_t before = win::QueryPerformanceCounter();
        win::Sleep(2);
        const std::int64_t after = win::QueryPerformanceCounter();
        if (((after - before) * 1000000 / frequency + 500) / 1000 > 5)
            return false;
    }
    return true;
}

std::uint32_t ReceiveThread::filterReceivedFrames(std::uint8_t* records, std::uint32_t count) const
{
    const std::uint32_t size = setup_.road.recordSize;
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* record = records + std::size_t(i) * size;
        std::uint32_t id = 0;
        std::memcpy(&id, record, sizeof id);
        // Only 29-bit identifiers are put to the filter; 11-bit frames and events stay. Kept
        // records close up in place: if record 1 of 4 is refused, records 2 and 3 move to slots 1
        // and 2 and the result is 3.
        if ((id & kIdFlag29Bit) && !(id & kIdFlagEvent) && !setup_.filter->IsAccepted(id & kIdNumberMask))
            continue;
        if (kept != i)
            std::memmove(records + std::size_t(kept) * size, record, size);
        ++kept;
    }
    return kept;
}

void ReceiveThread::handleBatch(std::uint32_t count)
{
    if (setup_.filter && !setup_.filter->DriverFilters())
        count = filterReceivedFrames(records_.data(), count);
    if (count == 0)
        return;
    // While paused, the frames still go into the lost-frame count and, offline, into the load
    // estimate.
    if (flags_.receptionPaused)
        statistics_.CountFrames(setup_.road.recordSize, records_.data(), count, false);
    else
        intake_.ProcessReceivedFrames(records_.data(), count, times_.data());
}

// Frames queued before the start are counted and dropped. With hardware
// time stamps the queue is not flushed: the drain tells the records older
// than the start by their time stamps and keeps the newer ones, which may
// have come between the start and this thread's first pass.
void ReceiveThread::startUpDrain()
{
    if (!setup_.road.hwTimestampsInUse)
        reader_->Flush();
    if (setup_.linMode)
        return;
    const std::uint32_t size = setup_.road.recordSize;
    for (int take = 0; take < kDrainTakes; ++take) {
        std::int32_t n = std::int32_t(kReceiveBatch);
        if (reader_->Take(records_.data(), n) != VYLAN_SUCCESS)
            break;
        if (n <= 0)
            continue;
        std::uint32_t old = std::uint32_t(n);
        // Relies on the records being in time order: the count stops at the first one later than
        // the start. Out of 10 records with 4 old ones, 4 are counted as dropped, the other 6 move
        // to the front of records_, where handleBatch expects them, and the drain ends.
        if (setup_.road.hwTimestampsInUse) {
            old = 0;
            while (old < std::uint32_t(n) && timestampOf(records_.data() + std::size_t(old) * size,
                                                         setup_.road.recordFormat) <= setup_.startTimestamp)
                ++old;
        }
        statistics_.CountFrames(size, records_.data(), old, true);
        if (old < std::uint32_t(n)) {
            std::memmove(records_.data(), records_.data() + std::size_t(old) * size, std::size_t(n - old) * size);
            handleBatch(std::uint32_t(n) - old);
            return;
        }
    }
}

void ReceiveThread::run()
{
    ReceiveErrorStreak streak(setup_.tolerantBoard);
    // Batching lets frames wait in the driver queue during a sleep, so it needs time stamps that
    // do not come from the moment of reading.
    const bool batching = setup_.road.hwTimestampsInUse && !setup_.fileLoggingActive && batchingTest();
    bool wasRunning = false;
    bool triggerWasActive = false;
    bool stopFlagsCalled = false;
    for (;;) {
        if (flags_.receptionRunning && !wasRunning) {
            wasRunning = true;
            triggerWasActive = intake_.triggerActive;
            startUpDrain();
            flags_.threadInRunPhase = true;
            streak.Reset();
        }
        flags_.notPausedAfterRead = false;
        std::int32_t n = 0;
        VYLAN_RESULT result = VYLAN_SUCCESS;
        // The drain's frames may have ended a trigger run already.
        const bool running = flags_.receptionRunning && !flags_.stopRequested;
        if (running) {
            n = std::int32_t(kReceiveBatch);
            result = reader_->Read(records_.data(), n);
        }
        flags_.notPausedAfterRead = !flags_.receptionPaused;
        bool toIntake = false;
        if (flags_.receptionRunning) {
            const bool sleepAfter = batching && n < kSmallBatch;
            if (result == VYLAN_SUCCESS) {
                streak.End();
                if (n > 0) {
                    toIntake = !flags_.receptionPaused;
                    handleBatch(std::uint32_t(n));
                }
            } else if (result == VYLAN_INVALID_HANDLE || result == VYLAN_HANDLE_FORCED_CLOSE) {
                // A dead handle cannot recover, so this ends at once, without the streak and
                // without setting lastReceiveError.
                flags_.stopRequested = true;
            } else if (result == VYLAN_RX_TIMEOUT) {
                streak.End();
            } else {
                // A read that fails at once would otherwise turn this loop into a busy spin.
                if (!sleepAfter)
                    win::Sleep(5);
                ++flags_.receiveErrorCount;
                if (!streak.OnError(result, tick())) {
                    flags_.lastReceiveError = streak.LastError();
                    flags_.stopRequested = true;
                }
            }
            // handleBatch may have changed these flags, so they are tested again after it.
            const bool ending = !flags_.receptionRunning || flags_.stopRequested;
            if (ending) {
                if (triggerWasActive && !stopFlagsCalled && !toIntake) {
                    stopFlagsCalled = true;
                    intake_.StopLoggingFlags(true);
                }
                break;
            }
            // Fewer than 5000 frames in a pass lead to a 25 ms pause, so that the next read finds
            // more at once; a true TakeRowsChanged skips the pause.
            if (sleepAfter && !setup_.road.fdRecordsInUse && !intake_.triggerLogging) {
                if (!capture_.TakeRowsChanged())
                    win::Sleep(25);
            }
        } else {
            if (triggerWasActive && !stopFlagsCalled)
                intake_.StopLoggingFlags(true);
            break;
        }
    }
    // These flags change before running_, so a caller returning from WaitForEnd finds them already
    // cleared.
    flags_.receiveThreadActive = 0;
    flags_.threadInRunPhase = false;
    std::lock_guard guard(lock_);
    running_ = false;
    ended_.notify_all();
}
