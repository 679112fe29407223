#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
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
    CellWriter(char* out, std::size_t size) : begin_(out), at_(out), end_(out + size - 1) { *at_ = 0; }

    // The length of the text written so far.
    std::size_t size() const { return static_cast<std::size_t>(at_ - begin_); }

    // "%s"
    CellWriter& text(std::string_view s)
    {
        const std::size_t n = std::min<std::size_t>(s.size(), room());
        if (n == 0)  // an empty view may carry no address at all
            return *this;
        std::memcpy(at_, s.data(), n);
        at_ += n;
        *at_ = 0;
        return *this;
    }
    CellWriter& ch(char c)
    {
        if (at_ < end_) {
            *at_++ = c;
            *at_ = 0;
        }
        return *this;
    }
    // "%*s": right-aligned in width characters.
    CellWriter& right(std::string_view s, std::size_t width)
    {
        if (s.size() < width)
            fill(' ', width - s.size());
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
        if (n < width)
            fill('0', width - n);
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
        if (n < width)
            fill('0', width - n);
        return text(std::string_view(digits + 16 - n, n));
    }
    // "%*.3f"
    CellWriter& fixed3(double value, std::size_t width)
    {
        char digits[400];
        return right(std::string_view(digits, fixed3Digits(value, digits, sizeof digits)), width);
    }

private:
    // The thousandths come straight from value * 1000 when its rounding is
    // certain: below 2^43 the product is off by less than 0.001, so a
    // fraction clearly away from one half rounds as the exact value does.
    // Near a tie, and for large or non-finite values, the exact conversion.
    static std::size_t fixed3Digits(double value, char* out, std::size_t size)
    {
        const double scaled = std::fabs(value * 1000.0);
        if (scaled < 0x1p43) {
            auto thousandths = static_cast<std::uint64_t>(scaled);
            const double fraction = scaled - static_cast<double>(thousandths);
            if (fraction < 0.49 || fraction > 0.51) {
                if (fraction > 0.5)
                    ++thousandths;
                char* at = out;
                if (std::signbit(value))
                    *at++ = '-';
                at = std::to_chars(at, out + size, thousandths / 1000).ptr;
                const auto part = static_cast<unsigned>(thousandths % 1000);
                at[0] = '.';
                at[1] = static_cast<char>('0' + part / 100);
                at[2] = static_cast<char>('0' + part / 10 % 10);
                at[3] = static_cast<char>('0' + part % 10);
                return static_cast<std::size_t>(at + 4 - out);
            }
        }
        const auto result = std::to_chars(out, out + size, value, std::chars_format::fixed, 3);
        return static_cast<std::size_t>(result.ptr - out);
    }
    std::size_t room() const { return static_cast<std::size_t>(end_ - at_); }
    void fill(char c, std::size_t n)
    {
        n = std::min(n, room());
        std::memset(at_, c, n);
        at_ += n;
        *at_ = 0;
    }

    char* begin_;
    char* at_;
    char* end_;
};

}  // namespace plugins
