#pragma once

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

// Appends the fixed-width fields of text lines to a string without going
// through printf for every field: the conversion writes millions of lines.
// The fields gather in a small buffer of its own that goes to the string
// in one piece when it is full and when the TextOut ends, so nothing else
// may write to the string while a TextOut on it lives.
namespace processing {

class TextOut {
public:
    explicit TextOut(std::string& out) : out_(out) { }
    ~TextOut() { flush(); }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    // Inlined: a literal's copy then needs no call.
    [[gnu::always_inline]] TextOut& text(std::string_view s)
    {
        if (s.empty())  // an empty view may carry no address at all
            return *this;
        if (s.size() > room()) {
            flush();
            if (s.size() > room()) {
                out_.append(s.data(), s.size());
                return *this;
            }
        }
        std::memcpy(at_, s.data(), s.size());
        at_ += s.size();
        return *this;
    }
    TextOut& ch(char c)
    {
        if (room() == 0)
            flush();
        *at_++ = c;
        return *this;
    }
    TextOut& tab() { return ch('\t'); }
    TextOut& repeat(char c, std::size_t n)
    {
        if (n > room()) {
            flush();
            if (n > room()) {
                out_.append(n, c);
                return *this;
            }
        }
        std::memset(at_, c, n);
        at_ += n;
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
        return digits(value, width, ' ');
    }
    // "%0*u": zero-padded decimal.
    TextOut& zeroPadded(std::uint32_t value, std::size_t width) { return digits(value, width, '0'); }
    // "%0*X": zero-padded upper-case hexadecimal.
    TextOut& hex(std::uint32_t value, std::size_t width)
    {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::size_t n = 1;
        while (n < 8 && value >> (4 * n))
            ++n;
        if (width > n)
            repeat('0', width - n);
        makeRoom(8);
        for (std::size_t i = n; i-- > 0;)
            *at_++ = kDigits[value >> (4 * i) & 0xF];
        return *this;
    }

private:
    // The digits go straight into the buffer, after the padding their
    // count asks for.
    template <typename Integer>
    TextOut& digits(Integer value, std::size_t width, char pad)
    {
        using Unsigned = std::make_unsigned_t<Integer>;
        const Unsigned magnitude = value < 0 ? Unsigned(0) - Unsigned(value) : Unsigned(value);
        // Counted by comparing, not dividing; the line's numbers are short.
        std::size_t n = value < 0 ? 2 : 1;
        for (std::uint64_t limit = 10; magnitude >= limit && n < 20; limit *= 10)
            ++n;
        if (width > n)
            repeat(pad, width - n);
        makeRoom(24);
        at_ = std::to_chars(at_, at_ + 24, value).ptr;
        return *this;
    }
    void makeRoom(std::size_t n)
    {
        if (room() < n)
            flush();
    }
    std::size_t room() const { return static_cast<std::size_t>(buffer_ + sizeof buffer_ - at_); }
    void flush()
    {
        out_.append(buffer_, static_cast<std::size_t>(at_ - buffer_));
        at_ = buffer_;
    }

    std::string& out_;
    char buffer_[1024];
    char* at_ = buffer_;
};

}  // namespace processing
