/*
 * Checks how many bytes qormInfo writes and reports for several buffer sizes, using a fill pattern
 * to spot writes beyond the reported count.
 */
#include "qorm/qorm.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

TEST(QormInfo, FillsAtMostTheBufferAndReportsTheVersionFirst)
{
    struct Case {
        int32_t size;
        int32_t filled;
    };
    for (Case c : {Case{80, 80}, Case{100, 80}, Case{2, 2}, Case{0, 0}}) {
        SCOPED_TRACE(c.size);
        // The buffer is larger than every size passed, so for size 100 the bytes 80 to 127 must
        // still hold 0xAA.
        std::array<unsigned char, 128> buffer;
        buffer.fill(0xAA);
        EXPECT_EQ(qormInfo(buffer.data(), c.size), c.filled);
        for (size_t i = static_cast<size_t>(c.filled); i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xAA) << "byte " << i << " written past the filled part";
        if (c.filled >= 2) {
            uint16_t version;
            std::memcpy(&version, buffer.data(), sizeof version);
            EXPECT_GE(version, 0x1601);
        }
    }
}

TEST(QormInfo, RefusesANullBuffer)
{
    EXPECT_EQ(qormInfo(nullptr, 80), -1);
}
