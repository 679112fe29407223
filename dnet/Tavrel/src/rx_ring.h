#pragma once

#include "tavrel/tavrel.h"

#include <array>
#include <atomic>
#include <functional>

namespace tavrel {

// The receive side of the ring shared with the host.
class RxRing {
public:
    RxRing();
    RxRing(const RxRing&) = delete;
    RxRing& operator=(const RxRing&) = delete;

    DNetTestRxRing* control() { return &control_; }

    // Waits with short sleeps while the ring is full, until keepWaiting says
    // no (then false: nothing was put). Answers through turnedNonEmpty
    // whether the ring was empty before the entry.
    bool put(const DNetTestRxEntry& entry, const std::function<bool()>& keepWaiting, bool& turnedNonEmpty);

private:
    std::array<DNetTestRxEntry, 64> entries_{};
    std::array<DNetTestRxEntry*, 64> pointers_{};
    DNetTestRxRing control_{};
};

// What a host does: takes the next entry, if any.
bool takeEntry(DNetTestRxRing& ring, DNetTestRxEntry& entry);

}  // namespace tavrel
