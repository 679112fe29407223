// Classic and CAN FD frame records.
#include <algorithm>

#include "processing/little_endian.h"
#include "processing/log_records.h"

namespace processing {

void encodeLogFrameRecord(const LogFrameRecord& r, std::uint8_t* out)
{
    le::putU16(out + 0, kLogRecordFrame);
    encodeFrameTimeRecord(r.time, out + 2);
    le::putU32(out + 22, r.id);
    out[26] = r.len;
    out[27] = r.lost;
    out[28] = 0;
    out[29] = 0;
    std::copy(r.data.begin(), r.data.end(), out + 30);
}

LogFrameRecord decodeLogFrameRecord(const std::uint8_t* in)
{
    LogFrameRecord r;
    r.time = decodeFrameTimeRecord(in + 2);
    r.id = le::getU32(in + 22);
    r.len = in[26];
    r.lost = in[27];
    std::copy_n(in + 30, r.data.size(), r.data.begin());
    return r;
}

std::size_t logFdDataLength(std::uint16_t timeFlags)
{
    return std::min<std::size_t>(timeFlags & kTimeLengthMask, 64);
}

std::size_t logFdFrameRecordSize(std::uint16_t timeFlags)
{
    return std::max(kLogFrameRecordSize, kLogFdFrameHeadSize + logFdDataLength(timeFlags));
}

std::size_t encodeLogFdFrameRecord(const LogFdFrameRecord& r, std::uint8_t* out)
{
    const std::size_t n = logFdDataLength(r.time.flags);
    const std::size_t size = logFdFrameRecordSize(r.time.flags);
    le::putU16(out + 0, kLogRecordFdFrame);
    le::putU32(out + 2, static_cast<std::uint32_t>(size));
    encodeFrameTimeRecord(r.time, out + 6);
    le::putU32(out + 26, r.id);
    out[30] = r.len;
    out[31] = r.lost;
    out[32] = 0;
    out[33] = 0;
    std::copy_n(r.data.begin(), n, out + kLogFdFrameHeadSize);
    std::fill(out + kLogFdFrameHeadSize + n, out + size, std::uint8_t{0});
    return size;
}

LogFdFrameRecord decodeLogFdFrameRecord(const std::uint8_t* in, std::size_t size)
{
    LogFdFrameRecord r;
    r.time = decodeFrameTimeRecord(in + 6);
    r.id = le::getU32(in + 26);
    r.len = in[30];
    r.lost = in[31];
    const std::size_t room = size > kLogFdFrameHeadSize ? size - kLogFdFrameHeadSize : 0;
    const std::size_t n = std::min(logFdDataLength(r.time.flags), room);
    std::copy_n(in + kLogFdFrameHeadSize, n, r.data.begin());
    return r;
}

std::uint8_t logFrameDataLength(std::uint8_t len)
{
    if (len & 0x10)
        return 0;
    return std::min<std::uint8_t>(len & 0x0F, 8);
}

std::uint8_t canFdDataLength(std::uint8_t dlc)
{
    static constexpr std::uint8_t kLengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    return kLengths[dlc & 0x0F];
}

}  // namespace processing
