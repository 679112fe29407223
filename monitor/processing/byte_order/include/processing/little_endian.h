#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Little-endian access to byte buffers of file records. Records are encoded
// field by field through these helpers, so the host's byte order and struct
// padding never reach a file.
namespace processing::le {

inline void putU8(std::uint8_t* p, std::uint8_t v)
{
    p[0] = v;
}
inline void putU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putU64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putI32(std::uint8_t* p, std::int32_t v)
{
    putU32(p, static_cast<std::uint32_t>(v));
}

inline std::uint8_t getU8(const std::uint8_t* p)
{
    return p[0];
}
inline std::uint16_t getU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t getU32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t getU64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(getU32(p)) | (static_cast<std::uint64_t>(getU32(p + 4)) << 32);
}
inline std::int32_t getI32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(getU32(p));
}

inline void putF64(std::uint8_t* p, double v)
{
    putU64(p, std::bit_cast<std::uint64_t>(v));
}
inline double getF64(const std::uint8_t* p)
{
    return std::bit_cast<double>(getU64(p));
}

// A NUL-terminated text inside a fixed field: at most width - 1 bytes are
// kept so that the terminator always fits; the rest of the field is zero.
inline void putText(std::uint8_t* p, std::size_t width, std::string_view text)
{
    const std::size_t n = std::min(text.size(), width - 1);
    std::copy_n(text.data(), n, p);
    std::fill(p + n, p + width, std::uint8_t{0});
}
// A text field that may fill its whole width without a terminator.
inline void putTextUnterminated(std::uint8_t* p, std::size_t width, std::string_view text)
{
    const std::size_t n = std::min(text.size(), width);
    std::copy_n(text.data(), n, p);
    std::fill(p + n, p + width, std::uint8_t{0});
}
// The text up to the first NUL or the end of the field.
inline std::string getText(const std::uint8_t* p, std::size_t width)
{
    const std::uint8_t* end = std::find(p, p + width, std::uint8_t{0});
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
}

}  // namespace processing::le
