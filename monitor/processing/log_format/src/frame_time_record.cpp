/*
 * Converts a frame time record to and from its fixed-size little-endian form, field by field, so
 * that neither struct padding nor the host's byte order reaches the stored bytes.
 */
#include "processing/frame_time_record.h"

#include "processing/little_endian.h"

namespace processing {

using namespace frame_time_layout;

// The span's fixed extent makes the compiler check the buffer size, so no length test is needed. A
// field added here must be added to the decoder and the comparison too.
void encodeFrameTimeRecord(const FrameTimeRecord& record, std::span<std::uint8_t, kFrameTimeRecordSize> bytes)
{
    std::uint8_t* out = bytes.data();
    le::putI32(out + kSeconds, record.seconds);
    le::putU16(out + kMilliseconds, record.milliseconds);
    le::putU16(out + kMicroseconds, record.microseconds);
    le::putU16(out + kFlags, record.flags);
    le::putU16(out + kReserved, record.reserved);
    le::putI32(out + kDelta, record.delta);
    le::putU32(out + kFrameNumber, record.frameNumber);
}

FrameTimeRecord decodeFrameTimeRecord(std::span<const std::uint8_t, kFrameTimeRecordSize> bytes)
{
    const std::uint8_t* in = bytes.data();
    FrameTimeRecord record{};
    record.seconds = le::getI32(in + kSeconds);
    record.milliseconds = le::getU16(in + kMilliseconds);
    record.microseconds = le::getU16(in + kMicroseconds);
    record.flags = le::getU16(in + kFlags);
    record.reserved = le::getU16(in + kReserved);
    record.delta = le::getI32(in + kDelta);
    record.frameNumber = le::getU32(in + kFrameNumber);
    return record;
}

// Compares the same seven fields that are stored, the reserved one included, so equal records
// encode to equal bytes.
bool sameTimeRecord(const FrameTimeRecord& a, const FrameTimeRecord& b)
{
    return a.seconds == b.seconds && a.milliseconds == b.milliseconds && a.microseconds == b.microseconds &&
           a.flags == b.flags && a.reserved == b.reserved && a.delta == b.delta && a.frameNumber == b.frameNumber;
}

}  // namespace processing
