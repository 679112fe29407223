#pragma once

// The scrolling view's ring of the last frames: per slot the 16-byte frame,
// its time record, optionally a CAN FD payload reference and a block of
// plug-in memory. Not locked: the capture buffer guards it.

#include "core/frame_records.h"

#include <vylan/vylan.h>

#include <cstdint>
#include <vector>

class CaptureRing {
public:
    // Throws std::bad_alloc; the ring is then empty and has no slots.
    void Allocate(uint32_t capacity, bool fdRefs, uint32_t pluginMemorySize);
    void AllocatePluginMemory(uint32_t pluginMemorySize);
    void EnableFdRefs(bool on);
    void Free();
    void Clear();

    uint32_t Capacity() const { return capacity_; }
    uint32_t Count() const { return count_; }
    bool HasFdRefs() const { return !refs_.empty(); }
    uint32_t PluginMemorySize() const { return pluginMemorySize_; }

    uint32_t SlotOfRow(uint32_t row) const
    {
        const uint64_t slot = uint64_t{oldest_} + row;
        return static_cast<uint32_t>(slot < capacity_ ? slot : slot % capacity_);
    }

    // The slot of a new frame, overwriting the oldest when the ring is full.
    // Needs a capacity above 0.
    uint32_t AdvanceNewest()
    {
        if (count_ < capacity_) {
            ++count_;
        } else {
            oldest_ = oldest_ + 1 == capacity_ ? 0 : oldest_ + 1;
        }
        newest_ = newest_ + 1 == capacity_ ? 0 : newest_ + 1;
        return newest_;
    }

    CMSG& Frame(uint32_t slot) { return frames_[slot]; }
    FrameTimeRecord& Time(uint32_t slot) { return times_[slot]; }
    FdDataRef* Ref(uint32_t slot) { return refs_.empty() ? nullptr : &refs_[slot]; }
    uint8_t* PluginMemory(uint32_t slot)
    {
        return plugin_.empty() ? nullptr : plugin_.data() + size_t{slot} * pluginMemorySize_;
    }

private:
    std::vector<CMSG> frames_;
    std::vector<FrameTimeRecord> times_;
    std::vector<FdDataRef> refs_;
    std::vector<uint8_t> plugin_;
    uint32_t capacity_ = 0;
    uint32_t pluginMemorySize_ = 0;
    uint32_t count_ = 0;
    uint32_t oldest_ = 0;
    uint32_t newest_ = UINT32_MAX;  // one before slot 0 while empty
};
