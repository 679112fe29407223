#include "processing/frame_time_record.h"

#include "processing/little_endian.h"

namespace processing {

void encodeFrameTimeRecord(const FrameTimeRecord& record, std::uint8_t* out)
{
    le::putI32(out + 0, record.seconds);
    le::putU16(out + 4, record.milliseconds);
    le::putU16(out + 6, record.microseconds);
    le::putU16(out + 8, record.flags);
    le::putU16(out + 10, record.reserved);
    le::putI32(out + 12, record.delta);
    le::putU32(out + 16, record.frameNumber);
}

FrameTimeRecord decodeFrameTimeRecord(const std::uint8_t* in)
{
    FrameTimeRecord record{};
    record.seconds = le::getI32(in + 0);
    record.milliseconds = le::getU16(in + 4);
    record.microseconds = le::getU16(in + 6);
    record.flags = le::getU16(in + 8);
    record.reserved = le::getU16(in + 10);
    record.delta = le::getI32(in + 12);
    record.frameNumber = le::getU32(in + 16);
    return record;
}

bool sameTimeRecord(const FrameTimeRecord& a, const FrameTimeRecord& b)
{
    return a.seconds == b.seconds && a.milliseconds == b.milliseconds && a.microseconds == b.microseconds &&
           a.flags == b.flags && a.reserved == b.reserved && a.delta == b.delta && a.frameNumber == b.frameNumber;
}

}  // namespace processing
