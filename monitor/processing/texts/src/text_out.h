#pragma once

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
//
// Every field is written inline: a line has some fifty of them, and a
// call each costs as much as the field itself.
namespace processing {

class TextOut {
public:
    explicit TextOut(std::string& out) : out_(out) { }
    ~TextOut() { flush(); }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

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
    [[gnu::always_inline]] TextOut& ch(char c)
    {
        makeRoom(1);
        *at_++ = c;
        return *this;
    }
    [[gnu::always_inline]] TextOut& tab() { return ch('\t'); }
    [[gnu::always_inline]] TextOut& repeat(char c, std::size_t n)
    {
        if (n > kShortRun)
            return longRun(c, n);
        // One store of fixed size instead of a call; what lies beyond the
        // run is overwritten or never sent.
        makeRoom(kShortRun);
        std::memset(at_, c, kShortRun);
        at_ += n;
        return *this;
    }
    // "%*s": right-aligned in width characters.
    [[gnu::always_inline]] TextOut& right(std::string_view s, std::size_t width)
    {
        if (s.size() < width)
            repeat(' ', width - s.size());
        return text(s);
    }
    // "%-*s": left-aligned in width characters.
    [[gnu::always_inline]] TextOut& left(std::string_view s, std::size_t width)
    {
        text(s);
        if (s.size() < width)
            repeat(' ', width - s.size());
        return *this;
    }
    // "%*d" / "%*u" (width 0: as is).
    template <typename Integer>
    [[gnu::always_inline]] TextOut& number(Integer value, std::size_t width = 0)
    {
        using Unsigned = std::make_unsigned_t<Integer>;
        const bool negative = value < 0;
        const Unsigned magnitude = negative ? Unsigned(0) - Unsigned(value) : Unsigned(value);
        const std::size_t n = digitCount(magnitude) + (negative ? 1 : 0);
        if (width > n)
            repeat(' ', width - n);
        makeRoom(kLongestNumber);
        at_ += n;
        char* first = digitsBefore(at_, magnitude);
        if (negative)
            first[-1] = '-';
        return *this;
    }
    // "%0*u": zero-padded decimal.
    [[gnu::always_inline]] TextOut& zeroPadded(std::uint32_t value, std::size_t width)
    {
        if (width == 3 && value < 1000) {
            makeRoom(3);
            at_[0] = static_cast<char>('0' + value / 100);
            std::memcpy(at_ + 1, kDigitPairs + 2 * (value % 100), 2);
            at_ += 3;
            return *this;
        }
        const std::size_t n = digitCount(value);
        if (width > n)
            repeat('0', width - n);
        makeRoom(kLongestNumber);
        at_ += n;
        digitsBefore(at_, value);
        return *this;
    }
    // "%0*X": zero-padded upper-case hexadecimal.
    [[gnu::always_inline]] TextOut& hex(std::uint32_t value, std::size_t width)
    {
        std::size_t n = 1;
        while (n < 8 && value >> (4 * n))
            ++n;
        if (width > n)
            repeat('0', width - n);
        makeRoom(8);
        for (std::size_t i = n; i-- > 0; value >>= 4)
            at_[i] = kHexDigits[value & 0xF];
        at_ += n;
        return *this;
    }
    // "%02X"
    [[gnu::always_inline]] TextOut& hexByte(std::uint8_t value)
    {
        makeRoom(2);
        at_[0] = kHexDigits[value >> 4];
        at_[1] = kHexDigits[value & 0xF];
        at_ += 2;
        return *this;
    }

private:
    static constexpr std::size_t kShortRun = 64;
    static constexpr std::size_t kLongestNumber = 20;
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    static constexpr char kDigitPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";

    // Counted by comparing, not dividing; the line's numbers are short.
    static std::size_t digitCount(std::uint64_t value)
    {
        std::size_t n = 1;
        for (std::uint64_t limit = 10; value >= limit && n < kLongestNumber; limit *= 10)
            ++n;
        return n;
    }
    // Writes the digits of value so that they end at end, two at a time;
    // returns where they start.
    static char* digitsBefore(char* end, std::uint64_t value)
    {
        while (value >= 100) {
            end -= 2;
            std::memcpy(end, kDigitPairs + 2 * (value % 100), 2);
            value /= 100;
        }
        if (value >= 10) {
            end -= 2;
            std::memcpy(end, kDigitPairs + 2 * value, 2);
        } else {
            *--end = static_cast<char>('0' + value);
        }
        return end;
    }
    TextOut& longRun(char c, std::size_t n)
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
    void makeRoom(std::size_t n)
    {
        if (room() < n)
            flush();
    }
    std::size_t room() const { return static_cast<std::size_t>(buffer_ + sizeof buffer_ - at_); }
    // Out of line: it runs about once a line.
    [[gnu::noinline]] void flush()
    {
        out_.append(buffer_, static_cast<std::size_t>(at_ - buffer_));
        at_ = buffer_;
    }

    std::string& out_;
    char buffer_[1024];
    char* at_ = buffer_;
};

}  // namespace processing
