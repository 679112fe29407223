/*
 * Sizes, releases and resets the slot arrays of a ring. Clear only resets the positions and keeps
 * the storage, while Free drops both.
 */
#include "capture_ring.h"

void CaptureRing::Allocate(uint32_t capacity, bool fdRefs, uint32_t pluginMemorySize)
{
    Free();
    try {
        frames_.resize(capacity);
        times_.resize(capacity);
        refs_.resize(fdRefs ? capacity : 0);
        // Set before the next call, which multiplies by it.
        capacity_ = capacity;
        AllocatePluginMemory(pluginMemorySize);
    } catch (...) {
        Free();
        throw;
    }
}

void CaptureRing::AllocatePluginMemory(uint32_t pluginMemorySize)
{
    plugin_.clear();
    plugin_.shrink_to_fit();
    // Stays 0 if the resize throws, matching the empty block.
    pluginMemorySize_ = 0;
    plugin_.resize(size_t{capacity_} * pluginMemorySize);
    pluginMemorySize_ = pluginMemorySize;
}

void CaptureRing::EnableFdRefs(bool on)
{
    if (!on)
        refs_ = {};
    else if (refs_.size() != capacity_)
        refs_.assign(capacity_, FdDataRef{});
}

void CaptureRing::Free()
{
    frames_ = {};
    times_ = {};
    refs_ = {};
    plugin_ = {};
    capacity_ = 0;
    pluginMemorySize_ = 0;
    Clear();
}

void CaptureRing::Clear()
{
    count_ = 0;
    oldest_ = 0;
    newest_ = UINT32_MAX;
}
