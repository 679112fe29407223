/*
 * Holds what the workers share: their waits, the guarded VYLAN calls, and the arithmetic of
 * counters and spacing. Workers block in AutoEvent for timer ticks and on stateChanged for run and
 * shut-down changes. StepAndCopy turns a slot into the frame that goes out and relies on the
 * caller holding its worker's lock.
 */
#include "engine_core.h"

#include <cmath>
#include <cstring>

namespace sendengine {

void AutoEvent::Set()
{
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    wake_.notify_one();
}

void AutoEvent::Reset()
{
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool AutoEvent::Wait(milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // The flag makes a Set that came before the wait count, and keeps a spurious wake-up from
    // passing as one.
    if (!wake_.wait_for(lock, timeout, [this] { return signalled_; }))
        return false;
    signalled_ = false;
    return true;
}

void EngineCore::NotifyState()
{
    {
        // The empty lock matters: the flags are atomics that can change without this mutex, and a
        // worker that has tested them but is not yet asleep would otherwise miss the notify.
        std::lock_guard lock(stateMutex);
    }
    stateChanged.notify_all();
}

bool EngineCore::SleepWhileRunning(milliseconds duration)
{
    std::unique_lock lock(stateMutex);
    return !stateChanged.wait_for(lock, duration, [this] { return !alive || !running; });
}

void EngineCore::ThreadExited()
{
    {
        std::lock_guard lock(stateMutex);
        ++exitedThreads;
    }
    stateChanged.notify_all();
}

bool EngineCore::ReadTimestamp(VYLAN_HANDLE handle, std::uint64_t& timestamp) const
{
    return vylan.canIoctl && vylan.canIoctl(handle, VYLAN_IOCTL_GET_TIMESTAMP, &timestamp) == VYLAN_SUCCESS;
}

void EngineCore::CloseHandle(VYLAN_HANDLE& handle) const
{
    if (handle != VYLAN_NO_HANDLE && vylan.canClose)
        vylan.canClose(handle);
    handle = VYLAN_NO_HANDLE;
}

VYLAN_HANDLE EngineCore::Open(std::int32_t onNet, std::uint32_t flags, std::int32_t txQueue, std::int32_t rxQueue,
                              std::int32_t txTimeout) const
{
    VYLAN_HANDLE handle = VYLAN_NO_HANDLE;
    if (!vylan.canOpen || vylan.canOpen(onNet, flags, txQueue, rxQueue, txTimeout, 0, &handle) != VYLAN_SUCCESS)
        return VYLAN_NO_HANDLE;
    return handle;
}

CMSG ToClassic(const CMSG_X& frame)
{
    CMSG classic{};
    classic.id = frame.id;
    classic.len = frame.len;
    std::memcpy(classic.data, frame.data, sizeof classic.data);
    return classic;
}

CMSG_X StepAndCopy(EngineCore& core, int index)
{
    SendSlot& slot = core.slots[static_cast<std::size_t>(index)];
    // Without a counter nothing is stepped, so the worker's lock is enough.
    if (!slot.counterFlags)
        return slot.frame;
    std::lock_guard lock(core.slotLocks[static_cast<std::size_t>(index)]);
    CounterStep(slot.counter, slot.counterFlags, slot.frame.data);
    return slot.frame;
}

void CounterStep(std::uint64_t& counter, std::uint8_t counterFlags, std::uint8_t* data)
{
    ++counter;
    const int width = counterFlags & 0x0F;
    const bool bigEndian = (counterFlags & 0x80) != 0 && width > 1;
    // Width 2 and counter 0x0102 give the bytes 02 01, or 01 02 with the big-endian bit.
    for (int i = 0; i < width && i < 8; ++i) {
        const int shift = 8 * (bigEndian ? width - 1 - i : i);
        data[i] = static_cast<std::uint8_t>(counter >> shift);
    }
}

std::uint32_t LinSpacing(double bitsPerSecond)
{
    // Written as a negation so that NaN gives 0 too.
    if (!(bitsPerSecond > 0))
        return 0;
    // 19200 bit/s gives trunc(9.375 + 0.5) + 1 = 10 ms; 1000 bit/s gives 181, cut to 180.
    const double spacing = std::trunc(180000.0 / bitsPerSecond + 0.5) + 1;
    return spacing >= 180 ? 180 : static_cast<std::uint32_t>(spacing);
}

std::uint32_t EffectiveBatchPeriod(std::uint32_t periodMs, std::uint64_t pauseSumMs, std::uint32_t members)
{
    if (periodMs == 0)
        return 0;
    // With period 100, a pause sum of 90 and 210 members need 90 + 9 = 99, so the period stands; a
    // sum of 91 needs 100, and the result 0 means no period timer.
    const std::uint64_t needed = pauseSumMs + static_cast<std::uint64_t>(0.045 * members);
    return needed < periodMs ? periodMs : 0;
}

}  // namespace sendengine
