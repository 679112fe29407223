// The LIN responder: each answer the interface gave for a response with a
// counter is read back, and the next answer gets the next counter value.
#include "engine_core.h"

#include "win/priority.h"
#include "win/thread_message.h"

namespace sendengine {

// Runs as a thread that StartThreads creates on a LIN net. The shared pointer keeps the core alive
// even when Shutdown detaches the thread after its time limit. While the engine is stopped it
// waits on the state, and a blocking read is ended by the abort that Start(false) and Shutdown
// send to the responder handle.
void RunResponder(const std::shared_ptr<EngineCore>& core)
{
    win::SetThreadPriority(win::GetCurrentThreadId(), win::THREAD_PRIORITY_ABOVE_NORMAL);
    CMSG records[64];
    while (core->alive) {
        if (!core->running) {
            core->WaitState([&] { return core->running.load(); });
            continue;
        }
        const VYLAN_HANDLE handle = core->responderHandle;
        if (handle == VYLAN_NO_HANDLE || !core->vylan.canRead) {
            core->SleepWhileRunning(milliseconds(100));
            continue;
        }
        std::int32_t count = 64;
        const VYLAN_RESULT result = core->vylan.canRead(handle, records, &count, nullptr);
        // An ended or closed read is how a stop shows here, so the loop goes straight back to test
        // alive and running. Other errors pause for 100 ms, so that a lasting failure does not
        // spin.
        if (result == VYLAN_INVALID_HANDLE || result == VYLAN_OPERATION_ABORTED)
            continue;
        if (result != VYLAN_SUCCESS) {
            core->SleepWhileRunning(milliseconds(100));
            continue;
        }
        for (std::int32_t r = 0; r < count && r < 64; ++r) {
            const VYLAN_HANDLE txObjects = core->txObjectHandle;
            if (txObjects == VYLAN_NO_HANDLE || !core->vylan.canIoctl)
                break;
            CMSG next{};
            bool found = false;
            {
                std::lock_guard lock(core->secondLock);
                for (int i = 0; i < core->slotCount && !found; ++i) {
                    SendSlot& slot = core->slots[static_cast<std::size_t>(i)];
                    // An object id of 0 means that no answer exists which could be updated.
                    if (!slot.cyclicOn || slot.frame.id != records[r].id || slot.counterFlags == 0 ||
                        (slot.frame.len & VYLAN_LEN_DLC_MASK) == 0 || (slot.frame.len & VYLAN_LEN_RTR) ||
                        slot.txObjectId == 0)
                        continue;
                    next = ToClassic(StepAndCopy(*core, i));
                    found = true;
                }
            }
            // The frame was copied under the lock, so the library call runs without it.
            if (found)
                core->vylan.canIoctl(txObjects, VYLAN_IOCTL_TX_OBJ_UPDATE, &next);
        }
    }
    core->ThreadExited();
}

}  // namespace sendengine
