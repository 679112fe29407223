/*
 * Turns the bytes of a frame into a masked raw number and a scaled value, raw * scale + offset.
 * The constructor fixes type, width and end position; decode() then works in place on a stored
 * sample, while decodeImported() copies its bytes out of a whole frame. Both put the bytes in
 * little-endian order before they call extract().
 */
#include "curves/value_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "curves/imported_frame.h"

namespace {

// Copying works for any address, where a cast pointer could be misaligned. The result follows the
// host's byte order, so this relies on a little-endian host.
template <typename T>
T readLittleEndian(const std::uint8_t* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace

int dataTypeWidth(std::uint32_t type)
{
    static constexpr int kWidths[kDataTypeCount] = {1, 1, 2, 2, 4, 4, 4, 8};
    return type < kDataTypeCount ? kWidths[type] : 1;
}

// An unknown type falls back to Integer8, matching the width of 1 from dataTypeWidth(). end_ is
// computed from width_, so the class must declare width_ first. Position 2 with width 4 gives end_
// 6, the least frame length that holds the value.
ValueDecoder::ValueDecoder(std::uint32_t type, int position, int byteOrder, std::uint64_t mask, double scale,
                           double offset)
    : type_(type < kDataTypeCount ? DataType(type) : DataType::Integer8), position_(position),
      width_(dataTypeWidth(type)), end_(position + width_), byteOrder_(byteOrder), mask_(mask), scale_(scale),
      offset_(offset)
{ }

// The mask acts on the bit pattern before the sign or the floating-point format is applied: byte
// 0xFF with mask 0x0F is 15 as Integer8, not -1. Real64 uses the full 64-bit mask, the other types
// its low 32 bits.
double ValueDecoder::extract(const std::uint8_t* b) const
{
    const auto mask32 = std::uint32_t(mask_);
    switch (type_) {
    case DataType::Integer8:
        return std::int8_t(b[0] & std::uint8_t(mask32));
    case DataType::Unsigned8:
        return b[0] & mask32;
    case DataType::Integer16:
        return std::int16_t(readLittleEndian<std::uint16_t>(b) & std::uint16_t(mask32));
    case DataType::Unsigned16:
        return readLittleEndian<std::uint16_t>(b) & mask32;
    case DataType::Integer32:
        return std::int32_t(readLittleEndian<std::uint32_t>(b) & mask32);
    case DataType::Unsigned32:
        return readLittleEndian<std::uint32_t>(b) & mask32;
    case DataType::Real32:
        return std::bit_cast<float>(readLittleEndian<std::uint32_t>(b) & mask32);
    case DataType::Real64:
        return std::bit_cast<double>(readLittleEndian<std::uint64_t>(b) & mask_);
    }
    return 0;
}

void ValueDecoder::decode(CurveSample& sample) const
{
    // Clearing swapWidth records that the bytes are already turned, so decoding the same sample
    // again gives the same result.
    if (sample.swapWidth > 1) {
        std::reverse(sample.bytes, sample.bytes + sample.swapWidth);
        sample.swapWidth = 0;
    }
    sample.raw = extract(sample.bytes);
    sample.value = sample.raw * scale_ + offset_;
}

bool ValueDecoder::decodeImported(const ImportedFrame& frame, double& value, double& raw) const
{
    // On failure value and raw stay untouched.
    if (!isValid() || (frame.length & 0xFF) < end_)
        return false;
    std::uint8_t bytes[8];
    std::memcpy(bytes, frame.dataAt(position_), std::size_t(width_));
    if (motorola())
        std::reverse(bytes, bytes + width_);
    raw = extract(bytes);
    value = raw * scale_ + offset_;
    return true;
}

// Inverse of raw * scale + offset, so scale must not be 0. With scale 0.5 and offset 10, the range
// 10 to 20 becomes 0 to 20. The bounds are not sorted: a negative scale puts rawMin above rawMax.
void rawRangeFromValueRange(double valueMin, double valueMax, double scale, double offset, double& rawMin,
                            double& rawMax)
{
    rawMin = (valueMin - offset) / scale;
    rawMax = (valueMax - offset) / scale;
}
