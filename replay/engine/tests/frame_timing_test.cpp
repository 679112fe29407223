#include <gtest/gtest.h>

#include "replay/frame_timing.h"

namespace replay {
namespace {

ReplayFrame frameOf(std::uint32_t id, std::uint8_t len, std::initializer_list<std::uint8_t> data)
{
    ReplayFrame f;
    f.id = id;
    f.len = len;
    f.dataLength = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), f.inlineData.begin());
    return f;
}

const std::initializer_list<std::uint8_t> kEightBytes = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

TEST(FrameTiming, ClassicAndFdFramesOfTheSameContent)
{
    ReplayFrame classic = frameOf(0x123, 8, kEightBytes);
    EXPECT_DOUBLE_EQ(double(frameDurationUs(classic, 500, 0)), 224.0);
    EXPECT_EQ(classic.bitCount, 112);

    ReplayFrame fd = frameOf(0x123, kLenFd | 8, kEightBytes);
    EXPECT_NEAR(double(frameDurationUs(fd, 500, 2000)), 29 * 2.0 + 98 * 0.5, 1e-9);
    EXPECT_EQ(fd.bitCount, 6301);

    // Without bit-rate switch, or without a data rate, all bits go at the nominal rate.
    ReplayFrame noBrs = frameOf(0x123, kLenFd | kLenRemoteOrNoBrs | 8, kEightBytes);
    const double noBrsUs = double(frameDurationUs(noBrs, 500, 2000));
    EXPECT_NEAR(noBrsUs, double((noBrs.bitCount & 0x3F) + (noBrs.bitCount >> 6)) * 2.0, 1e-9);
    ReplayFrame noDataRate = frameOf(0x123, kLenFd | 8, kEightBytes);
    EXPECT_NEAR(double(frameDurationUs(noDataRate, 500, 0)), (29 + 98) * 2.0, 1e-9);
}

TEST(FrameTiming, CountsOfSpecialFrames)
{
    // A remote request carries no data bits whatever its DLC.
    ReplayFrame remote = frameOf(0x123, kLenRemoteOrNoBrs | 8, {});
    frameBitCount(remote);
    ReplayFrame empty = frameOf(0x123, 0, {});
    frameBitCount(empty);
    EXPECT_LT(remote.bitCount, 60);
    EXPECT_GE(empty.bitCount, 47);

    // More than 16 data bytes use 38 fixed data-phase bits instead of 33.
    static const std::uint8_t kTwentyBytes[20] = {};
    ReplayFrame twenty = frameOf(0x100, kLenFd | 11, {});
    twenty.dataLength = 20;
    twenty.block = kTwentyBytes;
    frameBitCount(twenty);
    const unsigned dataBits = twenty.bitCount >> 6;
    EXPECT_GE(dataBits, 38u + 160u);
    EXPECT_LE(dataBits, 38u + 160u + 40u);

    // 29-bit identifiers: 48 fixed arbitration bits.
    ReplayFrame extended = frameOf(kIdFlag29Bit | 0x1234567, kLenFd | 0, {});
    frameBitCount(extended);
    EXPECT_GE(extended.bitCount & 0x3F, 48u);

    ReplayFrame any = frameOf(0x123, 8, kEightBytes);
    EXPECT_EQ(frameDurationUs(any, 0, 2000), 0);
}

TEST(FrameTiming, Crc15OfAKnownSequence)
{
    // The CRC-15 of the bits of the ASCII text "123456789" is 0x059E.
    std::uint16_t crc = 0;
    for (char c : std::string("123456789"))
        for (int bit = 7; bit >= 0; --bit)
            crc = crc15Step(crc, ((c >> bit) & 1) != 0);
    EXPECT_EQ(crc, 0x059E);
}

}  // namespace
}  // namespace replay
