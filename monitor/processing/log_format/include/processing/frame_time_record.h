#pragma once

#include <cstddef>
#include <cstdint>

#include "core/frame_records.h"

// The per-frame time record belongs to the monitor's frame stores; log
// files carry it verbatim inside their frame records. These are its file
// encoding and the helpers the log format needs.
namespace processing {

using ::FrameTimeRecord;

inline constexpr std::size_t kFrameTimeRecordSize = 20;
static_assert(sizeof(FrameTimeRecord) == kFrameTimeRecordSize);

void encodeFrameTimeRecord(const FrameTimeRecord& record, std::uint8_t* out);
FrameTimeRecord decodeFrameTimeRecord(const std::uint8_t* in);

bool sameTimeRecord(const FrameTimeRecord& a, const FrameTimeRecord& b);

// The frame number that follows n: frame numbers skip 0 when they wrap.
inline std::uint32_t nextFrameNumber(std::uint32_t n)
{
    return n == 0xFFFFFFFFu ? 1u : n + 1u;
}

}  // namespace processing
