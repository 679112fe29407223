#pragma once

// The frames queued for a handle, oldest first, in a ring of slots that the
// handle's allocation holds. Delivery and reads run on different threads:
// slots taken in order keep the memory they share sequential, which a list
// of records freed and taken back in any order does not.

#include "vylan/vylan.h"

#include <cstdint>

namespace phantbus {

class FrameRing {
public:
    FrameRing() = default;
    FrameRing(const FrameRing&) = delete;
    FrameRing& operator=(const FrameRing&) = delete;

    void attach(CMSG_X* slots, uint32_t capacity)
    {
        slots_ = slots;
        capacity_ = capacity;
        head_ = count_ = 0;
    }

    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == capacity_; }
    uint32_t size() const { return count_; }

    // The slot behind the newest frame, now counted; only when not full.
    CMSG_X& pushBack()
    {
        CMSG_X& slot = slots_[wrap(head_ + count_)];
        ++count_;
        return slot;
    }
    // The newest frame; only when not empty.
    CMSG_X& back() { return slots_[wrap(head_ + count_ - 1)]; }
    // The oldest frame; only when not empty.
    const CMSG_X& front() const { return slots_[head_]; }
    void popFront()
    {
        head_ = wrap(head_ + 1);
        --count_;
    }
    void clear() { head_ = count_ = 0; }

private:
    uint32_t wrap(uint32_t index) const { return index >= capacity_ ? index - capacity_ : index; }

    CMSG_X* slots_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t head_ = 0;
    uint32_t count_ = 0;
};

}  // namespace phantbus
