#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Appends the fixed-width fields of text lines to a string without going
// through printf for every field: the conversion writes millions of lines.
namespace processing {

class TextOut {
public:
    explicit TextOut(std::string& out) : out_(out) { }

    TextOut& text(std::string_view s)
    {
        out_.append(s.data(), s.size());
        return *this;
    }
    TextOut& ch(char c)
    {
        out_.push_back(c);
        return *this;
    }
    TextOut& tab() { return ch('\t'); }
    TextOut& repeat(char c, std::size_t n)
    {
        out_.append(n, c);
        return *this;
    }
    // "%*s": right-aligned in width characters.
    TextOut& right(std::string_view s, std::size_t width)
    {
        if (s.size() < width)
            repeat(' ', width - s.size());
        return text(s);
    }
    // "%-*s": left-aligned in width characters.
    TextOut& left(std::string_view s, std::size_t width)
    {
        text(s);
        if (s.size() < width)
            repeat(' ', width - s.size());
        return *this;
    }
    // "%*d" / "%*u" (width 0: as is).
    template <typename Integer>
    TextOut& number(Integer value, std::size_t width = 0)
    {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        return right(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)), width);
    }
    // "%0*u": zero-padded decimal.
    TextOut& zeroPadded(std::uint32_t value, std::size_t width)
    {
        char digits[16];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        const std::size_t n = static_cast<std::size_t>(result.ptr - digits);
        if (n < width)
            repeat('0', width - n);
        return text(std::string_view(digits, n));
    }
    // "%0*X": zero-padded upper-case hexadecimal.
    TextOut& hex(std::uint32_t value, std::size_t width)
    {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        char digits[8];
        std::size_t n = 0;
        do {
            digits[7 - n++] = kDigits[value & 0xF];
            value >>= 4;
        } while (value && n < 8);
        if (n < width)
            repeat('0', width - n);
        return text(std::string_view(digits + 8 - n, n));
    }

private:
    std::string& out_;
};

}  // namespace processing
