#pragma once

#include <cstdint>

struct ImportedFrame;

// How a curve's value is cut out of the frame data and scaled.
enum class DataType : std::uint32_t {
    Integer8,
    Unsigned8,
    Integer16,
    Unsigned16,
    Integer32,
    Unsigned32,
    Real32,
    Real64,
};
inline constexpr int kDataTypeCount = 8;

// Bytes of a value of the type (type above 7: as type 0).
int dataTypeWidth(std::uint32_t type);

// One ring entry. The data bytes are kept as received; the GUI side puts
// them into host order and decodes them once (decoded flag).
struct CurveSample {
    std::uint8_t bytes[8];
    double raw;  // unscaled value, once decoded
    double value;  // raw × scale + offset, once decoded
    std::uint64_t ticks;  // frame timestamp
    double time;  // seconds since the channel's start timestamp, once decoded
    std::uint8_t swapWidth;  // 2, 4 or 8 while Motorola bytes still need reversing
    std::uint8_t decoded;
};

class ValueDecoder {
public:
    ValueDecoder() = default;
    // position: the 0-based first byte (Pos − 1); byteOrder 0 Intel, else Motorola.
    ValueDecoder(std::uint32_t type, int position, int byteOrder, std::uint64_t mask, double scale, double offset);

    // A value that lies inside the 64 data bytes a frame can carry. Pos 0 and
    // Pos beyond the payload are refused: such a decoder takes no frame.
    bool isValid() const { return position_ >= 0 && end_ <= 64; }

    DataType type() const { return type_; }
    int position() const { return position_; }
    int width() const { return width_; }
    int end() const { return end_; }
    bool motorola() const { return byteOrder_ != 0; }
    double scale() const { return scale_; }
    double offset() const { return offset_; }

    // The raw value of width bytes already in little-endian order.
    double extract(const std::uint8_t* bytes) const;
    // Reverses a Motorola sample's bytes, then fills raw and value.
    void decode(CurveSample& sample) const;
    // false when the frame is too short for the value.
    bool decodeImported(const ImportedFrame& frame, double& value, double& raw) const;

private:
    DataType type_ = DataType::Integer8;
    int position_ = 0;
    int width_ = 1;
    int end_ = 1;
    int byteOrder_ = 0;
    std::uint64_t mask_ = ~std::uint64_t{0};
    double scale_ = 1.0;
    double offset_ = 0.0;
};

// raw = (value − offset) / scale for both ends of a value range.
void rawRangeFromValueRange(double valueMin, double valueMax, double scale, double offset, double& rawMin,
                            double& rawMax);
