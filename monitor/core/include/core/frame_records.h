#pragma once

// The records in which the monitor keeps frames: one time record and one
// 72-byte frame per stored frame, and a reference to a CAN FD payload kept
// apart from the frame. Plug-ins and the log writer read these records
// through pointers, so their layout is fixed to the byte.

#include <cstddef>
#include <cstdint>

// Time and attributes of one stored frame.
struct FrameTimeRecord {
    int32_t seconds;  // seconds since 1970-01-01 (UTC)
    uint16_t milliseconds;  // 0..999
    uint16_t microseconds;  // 0..999, meaningful only with kTimeHardware
    uint16_t flags;  // low byte: data length in bytes; kTime* bits above
    uint16_t reserved;
    int32_t delta;  // time since the previous frame (see kTimeHardware)
    uint32_t frameNumber;  // running number, never 0; per identifier in the static view
};
static_assert(sizeof(FrameTimeRecord) == 20);
static_assert(offsetof(FrameTimeRecord, milliseconds) == 4 && offsetof(FrameTimeRecord, microseconds) == 6 &&
              offsetof(FrameTimeRecord, flags) == 8 && offsetof(FrameTimeRecord, delta) == 12 &&
              offsetof(FrameTimeRecord, frameNumber) == 16);

constexpr uint16_t kTimeLengthMask = 0x00FF;
constexpr uint16_t kTimeFd = 0x0100;  // CAN FD frame
constexpr uint16_t kTimeFdLastReservedFF = 0x0200;  // CAN FD frame whose last reserved byte was 0xFF
constexpr uint16_t kTimeFdNoBitrateSwitch = 0x0400;
constexpr uint16_t kTimeSent = 0x4000;  // sent by this program
constexpr uint16_t kTimeHardware = 0x8000;  // hardware time stamp: microseconds valid, delta in microseconds

// Delta times are clamped to this magnitude.
constexpr int32_t kDeltaLimit = 0x7FFFFFFF;

inline uint32_t FrameDataLength(const FrameTimeRecord& time)
{
    return time.flags & kTimeLengthMask;
}
inline bool IsFdFrame(const FrameTimeRecord& time)
{
    return (time.flags & kTimeFd) != 0;
}

// One stored frame: a CMSG header with room for a CAN FD payload. In frames
// the monitor stores, bits 5-7 of len carry trigger marks, so CAN FD is told
// by the time record's kTimeFd flag, never by len.
struct CapturedFrame {
    uint32_t id;  // bit 29: 29-bit identifier, bit 30: event
    uint8_t len;  // bits 0-3 DLC, bit 4 remote request, bits 5-7 trigger marks
    uint8_t lost;  // frames lost before this one
    uint8_t attributes;  // kAttributeBookmark; set only by the store
    uint8_t reserved;
    uint8_t data[64];
};
static_assert(sizeof(CapturedFrame) == 72);
static_assert(offsetof(CapturedFrame, len) == 4 && offsetof(CapturedFrame, lost) == 5 &&
              offsetof(CapturedFrame, attributes) == 6 && offsetof(CapturedFrame, data) == 8);

// The first 8 bytes of a stored frame, as mark operations deliver them.
struct FrameHeader {
    uint32_t id;
    uint8_t len;
    uint8_t lost;
    uint8_t attributes;
    uint8_t reserved;
};
static_assert(sizeof(FrameHeader) == 8);

constexpr uint32_t kIdFlag29Bit = 0x20000000;
constexpr uint32_t kIdFlagEvent = 0x40000000;
constexpr uint32_t kIdNumberMask = 0x1FFFFFFF;
constexpr uint8_t kLenDlcMask = 0x0F;
constexpr uint8_t kLenRemote = 0x10;
constexpr uint8_t kLenTriggerMarks = 0xE0;
constexpr uint8_t kAttributeBookmark = 0x08;

// Where the CAN FD payload of a scrolling-view frame lives.
struct FdDataRef {
    uint16_t fileNumber;  // 1..3; 0 = no payload stored
    uint16_t reserved;
    uint32_t offset;  // byte offset of the 64-byte payload slot in that file
};
static_assert(sizeof(FdDataRef) == 8);
static_assert(offsetof(FdDataRef, offset) == 4);

// Plug-in analysis result of one received frame, as frame intake hands it on.
struct PluginFrameResult {
    uint8_t flags;  // bit 0 start trigger, bit 1 end trigger
    uint8_t reserved[3];
    uint32_t value1;  // static view: time-out of the row in milliseconds
    uint32_t value2;  // static view: row key when rows are keyed by the plug-in
};
static_assert(sizeof(PluginFrameResult) == 12);
static_assert(offsetof(PluginFrameResult, value1) == 4 && offsetof(PluginFrameResult, value2) == 8);

// Record formats of the receive road.
enum RecordFormat : int32_t {
    kRecordCmsg = 0,  // CMSG, 16 bytes
    kRecordCmsgT = 1,  // CMSG_T, 24 bytes
    kRecordCmsgX = 2,  // CMSG_X, 80 bytes
    kRecordCapturedFrame = 3,  // CapturedFrame, 72 bytes
};

// How many data bytes a record of the format can carry.
inline uint32_t RecordDataCapacity(int32_t format)
{
    return format == kRecordCmsgX || format == kRecordCapturedFrame ? 64 : 8;
}
