#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

// Appends to a fixed text buffer what snprintf would write there, without
// printf's per-call parsing and locale: the text conversion decodes every
// frame. Like snprintf the text is cut at size - 1 bytes and always ends
// in a NUL.
namespace plugins {

class CellWriter {
public:
    CellWriter(char* out, std::size_t size) : at_(out), end_(out + size - 1) { *at_ = 0; }

    // "%s"
    CellWriter& text(std::string_view s)
    {
        const std::size_t n = std::min<std::size_t>(s.size(), static_cast<std::size_t>(end_ - at_));
        if (n == 0)  // an empty view may carry no address at all
            return *this;
        std::memcpy(at_, s.data(), n);
        at_ += n;
        *at_ = 0;
        return *this;
    }
    CellWriter& ch(char c) { return text(std::string_view(&c, 1)); }
    // "%*s": right-aligned in width characters.
    CellWriter& right(std::string_view s, std::size_t width)
    {
        for (std::size_t n = s.size(); n < width; ++n)
            ch(' ');
        return text(s);
    }
    // "%*d" / "%*u" (width 0: as is).
    template <typename Integer>
    CellWriter& decimal(Integer value, std::size_t width = 0)
    {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        return right(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)), width);
    }
    // "%0*u": zero-padded decimal.
    CellWriter& zeroPadded(std::uint64_t value, std::size_t width)
    {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        const auto n = static_cast<std::size_t>(result.ptr - digits);
        for (std::size_t k = n; k < width; ++k)
            ch('0');
        return text(std::string_view(digits, n));
    }
    // "%0*X": upper-case hexadecimal, zero-padded to width digits.
    CellWriter& hex(std::uint64_t value, std::size_t width)
    {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        char digits[16];
        std::size_t n = 0;
        do {
            digits[15 - n++] = kDigits[value & 0xF];
            value >>= 4;
        } while (value && n < 16);
        for (std::size_t k = n; k < width; ++k)
            ch('0');
        return text(std::string_view(digits + 16 - n, n));
    }
    // "%*.3f"
    CellWriter& fixed3(double value, std::size_t width)
    {
        char digits[400];
        const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 3);
        return right(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)), width);
    }

private:
    char* at_;
    char* end_;
};

}  // namespace plugins
