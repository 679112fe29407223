#pragma once

// The frames queued for a handle, oldest first, in a ring of slots that the
// handle's allocation holds. Delivery and reads run on different threads:
// slots taken in order keep the memory they share sequential, which a list
// of records freed and taken back in any order does not. A slot keeps the
// classic part of a frame and its time stamp; data bytes 8-63 go to a
// separate slot only when one of them is set, so that classic frames share
// their cache lines with as few bytes as they need.

#include "vylan/vylan.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace phantbus {

class FrameRing {
public:
    FrameRing() = default;
    FrameRing(const FrameRing&) = delete;
    FrameRing& operator=(const FrameRing&) = delete;

    // The memory that capacity slots take, and its alignment.
    static size_t bytesFor(uint32_t capacity) { return size_t(capacity) * (sizeof(Head) + sizeof(Tail)); }
    static constexpr size_t alignment() { return alignof(Head); }

    void attach(void* memory, uint32_t capacity)
    {
        heads_ = static_cast<Head*>(memory);
        tails_ = reinterpret_cast<Tail*>(heads_ + capacity);
        capacity_ = capacity;
        head_ = count_ = 0;
    }

    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == capacity_; }
    uint32_t size() const { return count_; }

    // Queues the frame with length byte len behind the newest; only when not full.
    void pushBack(const CMSG_X& frame, uint8_t len)
    {
        const uint32_t index = wrap(head_ + count_);
        ++count_;
        store(index, frame, len);
    }
    // The newest frame; only when not empty.
    CMSG_X back() const { return load(wrap(head_ + count_ - 1)); }
    // The newest frame becomes frame with length byte len; only when not empty.
    void replaceBack(const CMSG_X& frame, uint8_t len) { store(wrap(head_ + count_ - 1), frame, len); }
    // The oldest frame; only when not empty.
    CMSG_X front() const { return load(head_); }
    void popFront()
    {
        head_ = wrap(head_ + 1);
        --count_;
    }
    void clear() { head_ = count_ = 0; }

private:
    static constexpr size_t kTailFirst = sizeof(CMSG::data);
    static constexpr size_t kTailBytes = sizeof(CMSG_X::data) - kTailFirst;

    struct Head {
        CMSG frame;
        uint64_t timestamp;
        bool hasTail;  // otherwise data bytes 8-63 are zeros
    };
    struct Tail {
        uint8_t data[kTailBytes];
    };

    uint32_t wrap(uint32_t index) const { return index >= capacity_ ? index - capacity_ : index; }

    static bool zeros(const uint8_t* bytes)
    {
        uint64_t any = 0;
        for (size_t i = 0; i < kTailBytes; i += sizeof any) {
            uint64_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            any |= word;
        }
        return any == 0;
    }

    void store(uint32_t index, const CMSG_X& frame, uint8_t len)
    {
        Head& head = heads_[index];
        std::memcpy(&head.frame, &frame, sizeof head.frame);
        head.frame.len = len;
        head.timestamp = frame.timestamp;
        head.hasTail = !zeros(frame.data + kTailFirst);
        if (head.hasTail)
            std::memcpy(tails_[index].data, frame.data + kTailFirst, kTailBytes);
    }

    CMSG_X load(uint32_t index) const
    {
        const Head& head = heads_[index];
        CMSG_X frame;
        std::memcpy(&frame, &head.frame, sizeof head.frame);
        frame.timestamp = head.timestamp;
        if (head.hasTail)
            std::memcpy(frame.data + kTailFirst, tails_[index].data, kTailBytes);
        else
            std::memset(frame.data + kTailFirst, 0, kTailBytes);
        return frame;
    }

    Head* heads_ = nullptr;
    Tail* tails_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t head_ = 0;
    uint32_t count_ = 0;
};

}  // namespace phantbus
