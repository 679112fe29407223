#pragma once

// The static view's record of one identifier: its latest frame, how many
// frames of it arrived and the time since the one before.

#include "core/frame_records.h"

#include <cstdint>
#include <memory>

struct IdLatestEntry {
    CapturedFrame frame;  // latest frame, data as long as its length
    FrameTimeRecord time;  // delta: since the identifier's previous frame; frameNumber: frames received
    std::unique_ptr<uint8_t[]> pluginMemory;  // the store's per-frame plug-in memory size, or none
    uint32_t timeout = 0;  // milliseconds, 0 = none
    uint8_t flags = 0;  // kEntry* bits
    uint16_t listFlags = 0;  // kEntryList* bits
    uint32_t key = 0;  // the plug-in key of a keyed entry

    bool HasFrames() const { return time.frameNumber != 0; }
};

constexpr uint8_t kEntryTimedOut = 0x01;  // timed out and not refreshed since
constexpr uint8_t kEntryLate = 0x02;
constexpr uint8_t kEntryHighlighted = 0x04;
constexpr uint8_t kEntryBookmark = 0x08;

constexpr uint16_t kEntryListTimeout = 0x01;  // on the time-out list
constexpr uint16_t kEntryListKeyed = 0x02;  // keyed by a plug-in key
