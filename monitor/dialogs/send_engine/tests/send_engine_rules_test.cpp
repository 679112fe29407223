// The engine's arithmetic: counters, LIN spacing, the batch period, and
// what the slot table keeps through insertions, moves and removals.
#include "send_engine/send_engine.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace sendengine;

// The low four bits of the flags give the width in bytes and 0x80 selects big-endian order. Bytes
// that still hold 0xEE in the expected arrays lie outside the counter and must stay untouched.
TEST(SendEngineRulesTest, CountersCountInTheirOwnBytesAndOrder)
{
    struct Case {
        std::uint8_t flags;
        std::uint8_t first[4];
        std::uint8_t third[4];
    };
    const Case cases[] = {
        {0x01, {0, 0xEE, 0xEE, 0xEE}, {2, 0xEE, 0xEE, 0xEE}},
        {0x82, {0, 0, 0xEE, 0xEE}, {0, 2, 0xEE, 0xEE}},
        {0x02, {0, 0, 0xEE, 0xEE}, {2, 0, 0xEE, 0xEE}},
        {0x84, {0, 0, 0, 0}, {0, 0, 0, 2}},
    };
    for (const Case& c : cases) {
        // All ones plus one wraps to 0 in unsigned arithmetic.
        std::uint64_t counter = ~std::uint64_t{0};  // as starting leaves it: the first value sent is 0
        std::uint8_t data[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        CounterStep(counter, c.flags, data);
        EXPECT_EQ(0, std::memcmp(data, c.first, 4)) << int(c.flags);
        CounterStep(counter, c.flags, data);
        // Two more steps take the counter from 0 to 2, so 0x82 ends as 0, 2 and 0x02 as 2, 0.
        CounterStep(counter, c.flags, data);
        EXPECT_EQ(0, std::memcmp(data, c.third, 4)) << int(c.flags);
        EXPECT_EQ(data[4], 0xEE);
    }
    // One step turns the last byte from 07 to 08. Flags 0x88 mean eight bytes, highest first, so
    // the bytes read 1 to 8.
    std::uint64_t wide = 0x0102030405060707ull;
    std::uint8_t data[8] = {};
    CounterStep(wide, 0x88, data);
    const std::uint8_t bigEndian[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(0, std::memcmp(data, bigEndian, 8));
}

TEST(SendEngineRulesTest, LinSpacingAndBatchPeriod)
{
    // Half the rate doubles the spacing, and a rate of zero or below yields 0.
    EXPECT_EQ(LinSpacing(19200), 10u);
    EXPECT_EQ(LinSpacing(9600), 20u);
    EXPECT_EQ(LinSpacing(1000), 180u);
    EXPECT_EQ(LinSpacing(0), 0u);
    EXPECT_EQ(LinSpacing(-5), 0u);

    // Pauses of 60 ms overrun a period of 50, which gives 0, while 100 leaves room and stays. In
    // the last case 1000 frames at 45 us add 45 ms to the 55 ms of pauses; that reaches 100
    // exactly, and an exact fit already counts as full.
    EXPECT_EQ(EffectiveBatchPeriod(50, 60, 3), 0u);
    EXPECT_EQ(EffectiveBatchPeriod(100, 60, 3), 100u);
    EXPECT_EQ(EffectiveBatchPeriod(0, 0, 0), 0u);
    EXPECT_EQ(EffectiveBatchPeriod(100, 55, 1000), 0u) << "45 us per frame count";
}

CMSG_X frame(std::int32_t id)
{
    CMSG_X f{};
    f.id = id;
    f.len = 2;
    return f;
}

TEST(SendEngineRulesTest, TheTableKeepsEachSlotWithItsFrameAndSettings)
{
    CSendEngine engine(SendEntryPoints{});
    // Start comes before any slot exists, so all later calls work on an engine that is not
    // running.
    engine.Start(true);
    EXPECT_FALSE(engine.IsRunning()) << "an empty table is not started";
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(engine.InsertSlot(i));
        // Slots 0 to 3 get identifiers 0x100 to 0x103 and times of 10, 20, 30 and 40 ms.
        engine.SyncSlot(i, {frame(0x100 + i), static_cast<std::uint32_t>(10 * (i + 1)), 0, true});
    }
    engine.SetSlotBatch(1, true);
    engine.SetSlotBatch(2, true);
    engine.SetBatchPeriod(50);
    // The effective period is read only after this call, which follows each change of the batch
    // period.
    engine.UpdateBatchPeriod();
    EXPECT_EQ(engine.EffectiveBatchPeriodMs(), 0u) << "20 + 30 ms of pauses fill the period";
    engine.SetBatchPeriod(100);
    engine.UpdateBatchPeriod();
    EXPECT_EQ(engine.EffectiveBatchPeriodMs(), 100u);

    // The order becomes 0x103, 0x100, 0x101, 0x102, so the batch flag set on slot 1 must now be
    // found on slot 2.
    engine.MoveSlot(3, 0);
    EXPECT_EQ(engine.Slot(0).frame.id, 0x103);
    EXPECT_EQ(engine.Slot(1).frame.id, 0x100);
    EXPECT_TRUE(engine.Slot(2).batchOn);
    // Removing 0x100 leaves 0x103, 0x101, 0x102.
    engine.RemoveSlot(1);
    ASSERT_EQ(engine.SlotCount(), 3);
    EXPECT_EQ(engine.Slot(1).frame.id, 0x101);
    // An index equal to the slot count appends. Index 3 held 0x102 with its batch flag before the
    // removal, and the new slot must show none of that.
    ASSERT_TRUE(engine.InsertSlot(3));
    const SlotState fresh = engine.Slot(3);
    EXPECT_FALSE(fresh.cyclicOn);
    EXPECT_FALSE(fresh.batchOn);
    EXPECT_EQ(fresh.frame.id, 0);

    // A new cycle spreads the first transmission over it.
    for (std::uint32_t cycle : {1u, 7u, 1000u}) {
        // The countdown is checked against a range, not one value: for a cycle of 1 it may be 1 or
        // 2.
        engine.SyncSlot(0, {frame(1), cycle, 0, false});
        const std::uint32_t countdown = engine.Slot(0).countdownMs;
        EXPECT_GE(countdown, 1u);
        EXPECT_LE(countdown, cycle + 1);
    }
    engine.ClearSlots();
    EXPECT_EQ(engine.SlotCount(), 0);
    EXPECT_TRUE(engine.Shutdown());
}

}  // namespace
