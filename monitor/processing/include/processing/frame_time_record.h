#pragma once

#include <cstddef>
#include <cstdint>

namespace processing {

// The time record kept for every frame: by the capture buffer, the log-view
// store, frame intake, and verbatim inside the frame records of a log file.
// In memory it is an array element of exactly 20 bytes (the writer and the
// stores step through arrays of it); on disk it is encoded little-endian.
struct FrameTimeRecord {
    std::int32_t seconds = 0;        // seconds since 1970-01-01 UTC
    std::uint16_t milliseconds = 0;  // 0..999
    std::uint16_t microseconds = 0;  // 0..999, meaningful with kTimeFlagHardware
    std::uint16_t flags = 0;         // low byte: data length in bytes; kTimeFlag... bits
    std::uint16_t reserved = 0;
    std::int32_t delta = 0;          // microseconds since the previous frame, -1 unknown
    std::uint32_t frameNumber = 0;   // 1 after 0xFFFFFFFF, never 0

    bool operator==(const FrameTimeRecord&) const = default;
};
static_assert(sizeof(FrameTimeRecord) == 20);
static_assert(offsetof(FrameTimeRecord, flags) == 8 && offsetof(FrameTimeRecord, delta) == 12 &&
              offsetof(FrameTimeRecord, frameNumber) == 16);

inline constexpr std::uint16_t kTimeFlagLengthMask = 0x00FF;
inline constexpr std::uint16_t kTimeFlagFd = 0x0100;
inline constexpr std::uint16_t kTimeFlagFdEsi = 0x0200;    // last reserved byte was 0xFF
inline constexpr std::uint16_t kTimeFlagFdNoBrs = 0x0400;
inline constexpr std::uint16_t kTimeFlagInteraction = 0x4000;
inline constexpr std::uint16_t kTimeFlagHardware = 0x8000;

inline constexpr std::size_t kFrameTimeRecordSize = 20;

void encodeFrameTimeRecord(const FrameTimeRecord& record, std::uint8_t* out);
FrameTimeRecord decodeFrameTimeRecord(const std::uint8_t* in);

// The frame number that follows n: frame numbers skip 0 when they wrap.
inline std::uint32_t nextFrameNumber(std::uint32_t n) { return n == 0xFFFFFFFFu ? 1u : n + 1u; }

}  // namespace processing
