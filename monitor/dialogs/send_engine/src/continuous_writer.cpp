// The continuous writer: cyclic slots without a cycle go out back to back,
// paced by the blocking write.
#include "engine_core.h"

#include "win/priority.h"
#include "win/thread_message.h"

namespace sendengine {

namespace {

constexpr std::size_t kRecordLimit = 1000;

// Each pass of Run collects the matching slots into one buffer and hands it over in a single
// write. classic_ serves a classic handle and extended_ an FD one; both are sized up front, so
// Collect does not have to grow them while it holds the lock.
class ContinuousWriter {
public:
    explicit ContinuousWriter(EngineCore& core) : core_(core)
    {
        classic_.resize(kRecordLimit);
        extended_.resize(kRecordLimit);
    }

    void Run()
    {
        while (core_.alive) {
            if (!core_.running) {
                core_.CloseHandle(handle_);
                core_.WaitState([this] { return core_.running.load(); });
                continue;
            }
            // OpenHandle has already slept after a failure, so this does not spin.
            if (handle_ == VYLAN_NO_HANDLE && !OpenHandle())
                continue;
            // With nothing to write, or after a failed write, the blocking call cannot be relied
            // on to set the pace, so the loop rests 100 ms.
            if (Collect() == 0 || !Write())
                core_.SleepWhileRunning(milliseconds(100));
            if (core_.net != net_)
                core_.CloseHandle(handle_);
        }
        core_.CloseHandle(handle_);
    }

private:
    bool OpenHandle()
    {
        // fd_ holds for the life of the handle: Collect and Write must fill and send the buffer
        // that fits its mode.
        fd_ = core_.fd;
        net_ = core_.net;
        handle_ = core_.Open(net_, fd_ ? VYLAN_MODE_FD : 0, 1000, 1, 1000);
        if (handle_ != VYLAN_NO_HANDLE)
            return true;
        core_.SleepWhileRunning(milliseconds(100));
        return false;
    }

    std::size_t Collect()
    {
        const bool keepDarMark = core_.keepDarMark;
        count_ = 0;
        std::lock_guard lock(core_.secondLock);
        for (int i = 0; i < core_.slotCount && count_ < kRecordLimit; ++i) {
            SendSlot& slot = core_.slots[static_cast<std::size_t>(i)];
            // A cycle other than 0 belongs to the cyclic sender.
            if (!slot.cyclicOn || slot.cycleMs != 0 || (IsFdFrame(slot.frame) && !fd_))
                continue;
            // The counter steps here, before the write, so a frame whose write fails has still
            // used up its value.
            const CMSG_X frame = StepAndCopy(core_, i);
            if (fd_) {
                extended_[count_] = frame;
                extended_[count_].len = SentLength(frame.len, keepDarMark);
                extended_[count_].timestamp = 0;
            } else {
                classic_[count_] = ToClassic(frame);
                classic_[count_].len = SentLength(frame.len, keepDarMark);
            }
            ++count_;
        }
        return count_;
    }

    bool Write()
    {
        std::int32_t len = static_cast<std::int32_t>(count_);
        if (fd_)
            return core_.vylan.canWriteX &&
                   core_.vylan.canWriteX(handle_, extended_.data(), &len, nullptr) == VYLAN_SUCCESS;
        return core_.vylan.canWrite && core_.vylan.canWrite(handle_, classic_.data(), &len, nullptr) == VYLAN_SUCCESS;
    }

    EngineCore& core_;
    std::vector<CMSG> classic_;
    std::vector<CMSG_X> extended_;
    std::size_t count_ = 0;
    VYLAN_HANDLE handle_ = VYLAN_NO_HANDLE;
    bool fd_ = false;
    std::int32_t net_ = 0;
};

}  // namespace

void RunContinuousWriter(const std::shared_ptr<EngineCore>& core)
{
    win::SetThreadPriority(win::GetCurrentThreadId(), win::THREAD_PRIORITY_ABOVE_NORMAL);
    ContinuousWriter(*core).Run();
    // Counted last, after Run has closed the handle.
    core->ThreadExited();
}

}  // namespace sendengine
