// Classic and CAN FD frame records.
#include <algorithm>

#include "processing/little_endian.h"
#include "processing/log_records.h"

namespace processing {

// The type is written here but not read back by the decoder, so the caller must have looked at it
// before choosing a decoder.
void encodeLogFrameRecord(const LogFrameRecord& r, std::span<std::uint8_t, kLogFrameRecordSize> bytes)
{
    using namespace log_frame;
    std::uint8_t* out = bytes.data();
    le::putU16(out + kType, kLogRecordFrame);
    encodeFrameTimeRecord(r.time, bytes.subspan<kTime, kFrameTimeRecordSize>());
    le::putU32(out + kId, r.id);
    out[kLen] = r.len;
    out[kLost] = r.lost;
    le::putU16(out + kPadding, 0);
    // The whole data array is stored whatever len says, which keeps the record at one fixed size.
    std::copy(r.data.begin(), r.data.end(), out + kData);
}

LogFrameRecord decodeLogFrameRecord(std::span<const std::uint8_t, kLogFrameRecordSize> bytes)
{
    using namespace log_frame;
    const std::uint8_t* in = bytes.data();
    LogFrameRecord r;
    r.time = decodeFrameTimeRecord(bytes.subspan<kTime, kFrameTimeRecordSize>());
    r.id = le::getU32(in + kId);
    r.len = in[kLen];
    r.lost = in[kLost];
    std::copy_n(in + kData, r.data.size(), r.data.begin());
    return r;
}

std::size_t logFdDataLength(std::uint16_t timeFlags)
{
    // The length comes from the masked bits of the time flags, not from the record's len byte. The
    // cap keeps a larger stored value from running past the data array.
    return std::min<std::size_t>(timeFlags & kTimeLengthMask, log_fd_frame::kMaxDataSize);
}

std::size_t logFdFrameRecordSize(std::uint16_t timeFlags)
{
    // A short FD frame is stretched to the size of a classic record, because LogRecordReader loads
    // that many bytes before it knows the type and refuses a smaller size.
    return std::max(kLogFrameRecordSize, kLogFdFrameHeadSize + logFdDataLength(timeFlags));
}

std::size_t encodeLogFdFrameRecord(const LogFdFrameRecord& r, std::span<std::uint8_t, kLogFdFrameMaxSize> bytes)
{
    using namespace log_fd_frame;
    std::uint8_t* out = bytes.data();
    const std::size_t n = logFdDataLength(r.time.flags);
    const std::size_t size = logFdFrameRecordSize(r.time.flags);
    le::putU16(out + kType, kLogRecordFdFrame);
    le::putU32(out + kSize, static_cast<std::uint32_t>(size));
    encodeFrameTimeRecord(r.time, bytes.subspan<kTime, kFrameTimeRecordSize>());
    le::putU32(out + kId, r.id);
    out[kLen] = r.len;
    out[kLost] = r.lost;
    le::putU16(out + kPadding, 0);
    std::copy_n(r.data.begin(), n, out + kData);
    // Clears the stretch between the data and the record end, which exists when the minimum size
    // applies. Bytes of the buffer past the returned size are left alone.
    std::fill(out + kData + n, out + size, std::uint8_t{0});
    return size;
}

LogFdFrameRecord decodeLogFdFrameRecord(std::span<const std::uint8_t> bytes)
{
    using namespace log_fd_frame;
    const std::uint8_t* in = bytes.data();
    LogFdFrameRecord r;
    r.time = decodeFrameTimeRecord(bytes.subspan<kTime, kFrameTimeRecordSize>());
    r.id = le::getU32(in + kId);
    r.len = in[kLen];
    r.lost = in[kLost];
    // The span must hold at least the record head, which is read before this. The data is limited
    // to what follows the head, so a cut record gives fewer bytes instead of a read past the end.
    const std::size_t room = bytes.size() > kData ? bytes.size() - kData : 0;
    const std::size_t n = std::min(logFdDataLength(r.time.flags), room);
    std::copy_n(in + kData, n, r.data.begin());
    return r;
}

std::uint8_t logFrameDataLength(std::uint8_t len)
{
    // Bit 0x10 means no data bytes whatever the low bits say: 0x18 gives 0. Without it, low values
    // above 8 count as 8, so 0x0F gives 8.
    if (len & 0x10)
        return 0;
    return std::min<std::uint8_t>(len & 0x0F, 8);
}

std::uint8_t canFdDataLength(std::uint8_t dlc)
{
    static constexpr std::uint8_t kLengths[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    // Up to 8 the code is the length itself; above that it grows in steps, so 9 gives 12 and 13
    // gives 32. The mask keeps the index in the table: 0x19 also gives 12.
    return kLengths[dlc & 0x0F];
}

}  // namespace processing
