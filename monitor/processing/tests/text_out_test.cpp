// The hand-made fields of text lines against what printf makes of them.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>

#include "text_out.h"

namespace processing {
namespace {

// Compares the output of TextOut with what snprintf gives for the same value and width, so printf
// serves as the reference and few expected texts are typed by hand. The helper here formats into
// 128 bytes and would cut anything longer, so longer expectations are put together from
// std::string pieces.
template <typename... Args>
std::string printed(const char* format, Args... args)
{
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

TEST(TextOutTest, NumbersAsPrintfWritesThem)
{
    // The values sit around changes in the number of digits and at both ends of the range. INT_MIN
    // matters because its positive counterpart does not fit in 32 bits.
    const std::int32_t signedValues[] = {0,   1,    -1,     9,       10,       -10,       99,      100,
                                         999, 1000, -12345, 2147483, 99999999, 100000000, INT_MAX, INT_MIN};
    for (const std::int32_t value : signedValues)
        for (const int width : {0, 3, 11, 15}) {
            std::string out;
            // The writer is a temporary that ends with this statement, so out is looked at only
            // after its destructor has run.
            TextOut(out).number(value, std::size_t(width));
            EXPECT_EQ(out, printed("%*d", width, value)) << value << " in " << width;
        }
    const std::uint32_t unsignedValues[] = {0, 7, 10, 999, 1000, 65535, 4294967295u};
    for (const std::uint32_t value : unsignedValues)
        for (const int width : {0, 3, 5, 12}) {
            std::string out;
            TextOut(out).number(value, std::size_t(width)).ch('|').zeroPadded(value, std::size_t(width));
            EXPECT_EQ(out, printed("%*u|%0*u", width, value, width, value)) << value << " in " << width;
        }
    std::string out;
    TextOut(out).number(std::int64_t{INT64_MIN}).ch('|').number(std::uint64_t{UINT64_MAX}, 22);
    EXPECT_EQ(out,
              printed("%lld|%22llu", static_cast<long long>(INT64_MIN), static_cast<unsigned long long>(UINT64_MAX)));
}

TEST(TextOutTest, HexAsPrintfWritesIt)
{
    const std::uint32_t values[] = {0, 0xA, 0xFF, 0x100, 0x7FF, 0x1ABCDEF, 0x1FFFFFFF, 0xFFFFFFFF};
    for (const std::uint32_t value : values)
        for (const int width : {0, 2, 3, 8, 10}) {
            // The width is a minimum filled with zeros: 0x100 in width 2 stays 100.
            std::string out;
            TextOut(out).hex(value, std::size_t(width));
            EXPECT_EQ(out, printed("%0*X", width, value)) << value << " in " << width;
        }
    for (const unsigned byte : {0u, 0x9u, 0x5Au, 0xFFu}) {
        std::string out;
        TextOut(out).hexByte(static_cast<std::uint8_t>(byte));
        EXPECT_EQ(out, printed("%02X", byte));
    }
}

TEST(TextOutTest, PaddingAndLongFieldsAcrossTheBuffer)
{
    const std::string word = "abc";
    const std::string longText(1500, 'x');
    std::string out = "kept ";
    {
        TextOut o(out);
        // A width smaller than the word neither cuts nor pads it, so the last two calls both give
        // plain abc.
        o.right(word, 5).left(word, 6).right(word, 2).left(word, 0).tab();
        o.repeat('-', 70).repeat('=', 3000);  // runs longer than the short-run store and the buffer
        for (int i = 0; i < 300; ++i)
            o.number(i, 12).tab();  // crosses the buffer's end many times
        // 1500 characters in a field of 1600 get 100 spaces in front.
        o.text(longText).right(longText, 1600);
    }
    std::string expected = "kept   abcabc   abcabc\t" + std::string(70, '-') + std::string(3000, '=');
    for (int i = 0; i < 300; ++i)
        expected += printed("%12d\t", i);
    expected += longText + std::string(100, ' ') + longText;
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace processing
