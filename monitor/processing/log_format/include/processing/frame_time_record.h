#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/frame_records.h"

// The per-frame time record belongs to the monitor's frame stores; log
// files carry it verbatim inside their frame records. These are its file
// encoding and the helpers the log format needs.
namespace processing {

using ::FrameTimeRecord;

inline constexpr std::size_t kFrameTimeRecordSize = 20;
static_assert(sizeof(FrameTimeRecord) == kFrameTimeRecordSize);

// Offsets of the fields in the 20 stored bytes.
namespace frame_time_layout {
inline constexpr std::size_t kSeconds = 0, kMilliseconds = 4, kMicroseconds = 6, kFlags = 8, kReserved = 10,
                             kDelta = 12, kFrameNumber = 16;
static_assert(kFrameNumber + 4 == kFrameTimeRecordSize);
}  // namespace frame_time_layout

void encodeFrameTimeRecord(const FrameTimeRecord& record, std::span<std::uint8_t, kFrameTimeRecordSize> out);
FrameTimeRecord decodeFrameTimeRecord(std::span<const std::uint8_t, kFrameTimeRecordSize> in);

bool sameTimeRecord(const FrameTimeRecord& a, const FrameTimeRecord& b);

// The frame number that follows n: frame numbers skip 0 when they wrap.
inline std::uint32_t nextFrameNumber(std::uint32_t n)
{
    return n == 0xFFFFFFFFu ? 1u : n + 1u;
}

}  // namespace processing
