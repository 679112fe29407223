/*
 * Checks how frame bytes become curve points, first through the ring alone and then through a
 * whole channel. The ring needs a decoder before it stores anything and hands out decoded samples
 * in time order. The channel is pushed to under its own lock, filters by identifier, length and
 * mux value, and shows its points after refresh().
 */
#include <gtest/gtest.h>

#include "curves/curve_channel.h"
#include "curves/sample_ring.h"

namespace {

TEST(SampleRing, KeepsTheNewestWindowOldestFirst)
{
    const ValueDecoder decoder(1, 0, 0, ~0ull, 1.0, 0.0);
    SampleRing ring(3);
    ring.setDecoder(&decoder);
    for (std::uint8_t i = 1; i <= 5; ++i)
        ring.push(&i, i * 100u);
    // Five pushes into three slots leave the values 3, 4 and 5.
    EXPECT_EQ(ring.count(), 3);
    CurveSample out[3];
    ASSERT_EQ(ring.takeSamples(out, 3, 0, 100), 3);
    EXPECT_EQ(out[0].value, 3);
    EXPECT_EQ(out[1].value, 4);
    EXPECT_EQ(out[2].value, 5);
    // The last push had timestamp 500; with base 0 and divisor 100 that is 5.0.
    EXPECT_EQ(out[2].time, 5.0);
    // A short output array gets the oldest samples of the window, not the newest.
    ASSERT_EQ(ring.takeSamples(out, 2, 0, 100), 2);
    EXPECT_EQ(out[0].value, 3);
    EXPECT_EQ(out[1].value, 4);
    EXPECT_EQ(ring.count(), 3);  // taking does not drain
}

TEST(SampleRing, MotorolaBytesAreReversedOnceAndPushesNeedADecoder)
{
    const ValueDecoder decoder(3, 0, 1, ~0ull, 1.0, 0.0);
    SampleRing ring(4);
    const std::uint8_t bytes[2] = {0x12, 0x34};
    ring.push(bytes, 0);
    EXPECT_EQ(ring.count(), 0);
    ring.setDecoder(&decoder);
    ring.push(bytes, 0);
    CurveSample out[4];
    ASSERT_EQ(ring.takeSamples(out, 4, 0, 1), 1);
    EXPECT_EQ(out[0].raw, 0x1234);
    // Taking the same sample again must not reverse its bytes again, which would give 0x3412.
    ASSERT_EQ(ring.takeSamples(out, 4, 0, 1), 1);
    EXPECT_EQ(out[0].raw, 0x1234);
}

ChannelSetup setup(std::uint32_t id, int pos, std::uint32_t type)
{
    ChannelSetup s;
    s.canId = id;
    s.pos = pos;
    s.dataType = type;
    s.size = 10;
    return s;
}

TEST(CurveChannel, PushFiltersAndRefreshDrawsNewestFirst)
{
    CurveChannel channel(setup(0x20000123, 2, 1));
    channel.setTimestampBase(100000, 1000);
    const std::uint8_t data[8] = {0, 10, 20, 30, 0, 0, 0, 0};
    {
        std::lock_guard guard(channel.lock());
        channel.push(0x20000123, 2, data, 1000);
        channel.push(0x20000124, 2, data, 2000);  // another 29-bit identifier
        channel.push(0x20000123, 1, data, 3000);  // too short for Pos 2
        channel.push(0x20000123, 8, data, 101000);
    }
    const ChannelRefresh r = channel.refresh(5.0);
    ASSERT_EQ(r.count, 2);
    // Two accepted samples plus a hold point, which repeats the newest value at the time given to
    // refresh(). The times follow from (101000 - 1000) / 100000 = 1.0 and (1000 - 1000) / 100000 =
    // 0.0. Pos counts from 1, so Pos 2 reads data[1] = 10.
    EXPECT_EQ(channel.pointCount(), 3);
    EXPECT_EQ(channel.values()[0], 10);  // hold point
    EXPECT_EQ(channel.times()[0], 5.0);
    EXPECT_EQ(channel.times()[1], 1.0);
    EXPECT_EQ(channel.times()[2], 0.0);

    CurveChannel muxed(setup(0x100, 2, 1));
    setCurveMuxFilter(muxed, QStringLiteral("V ##M8:3##"));
    EXPECT_TRUE(muxed.muxActive());
    const std::uint8_t match[2] = {3, 42};
    const std::uint8_t other[2] = {4, 43};
    {
        std::lock_guard guard(muxed.lock());
        // The two frames differ in their first byte too; the one starting with 3 passes and yields
        // 42.
        muxed.push(0x100, 2, other, 0);
        muxed.push(0x100, 2, match, 0);
    }
    const ChannelRefresh m = muxed.refresh(0.0);
    ASSERT_EQ(m.count, 1);
    EXPECT_EQ(m.raw, 42);

    // Since Pos counts from 1, Pos 0 gives no sample even with a full frame.
    CurveChannel badPos(setup(0x100, 0, 1));
    {
        std::lock_guard guard(badPos.lock());
        badPos.push(0x100, 8, data, 0);
    }
    EXPECT_EQ(badPos.refresh(0.0).count, 0);
}

}  // namespace
