#include "rx_ring.h"

#include <chrono>
#include <thread>

namespace tavrel {

RxRing::RxRing()
{
    for (size_t i = 0; i < entries_.size(); ++i)
        pointers_[i] = &entries_[i];
    control_.indexMask = 63;
    control_.entries = pointers_.data();
}

bool RxRing::put(const DNetTestRxEntry& entry, const std::function<bool()>& keepWaiting, bool& turnedNonEmpty)
{
    const std::atomic_ref write(control_.writeIndex);
    const std::atomic_ref read(control_.readIndex);
    const uint32_t position = write.load(std::memory_order_relaxed);
    const uint32_t next = (position + 1) & control_.indexMask;
    while (next == read.load(std::memory_order_acquire)) {
        if (!keepWaiting())
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    *pointers_[position] = entry;
    // Published first, then the read index looked at (both sequentially
    // consistent, as the host's side): a host that drained the ring to this
    // entry's place is seen, so no announcement is lost.
    write.store(next, std::memory_order_seq_cst);
    turnedNonEmpty = read.load(std::memory_order_seq_cst) == position;
    return true;
}

bool takeEntry(DNetTestRxRing& ring, DNetTestRxEntry& entry)
{
    const std::atomic_ref write(ring.writeIndex);
    const std::atomic_ref read(ring.readIndex);
    const uint32_t position = read.load(std::memory_order_relaxed);
    if (position == write.load(std::memory_order_seq_cst))
        return false;
    entry = *ring.entries[position];
    read.store((position + 1) & ring.indexMask, std::memory_order_seq_cst);
    return true;
}

}  // namespace tavrel
