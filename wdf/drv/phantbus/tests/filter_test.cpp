/*
 * Exercises the filter table directly, with no net and no handles. The fixture's table reports
 * busload switches into a log kept beside it, and plain even numbers stand in for handle addresses
 * as keys. Tests change ranges through the table's range call, then look at the outcome by walking
 * the chain of slot objects for one identifier. Because those walks keep slot order, a test can
 * check where a key sits as well as whether it is there.
 */
#include "phantbus/filter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace phantbus;

namespace {

// The table calls back through a plain function pointer and a context pointer, so record is static
// and casts self back to the log. Switches are appended in call order, so a repeated or missing
// switch shows up in the comparison.
struct BusloadLog {
    std::vector<bool> switches;
    static void record(void* self, bool on) { static_cast<BusloadLog*>(self)->switches.push_back(on); }
};

class FilterTableTest : public testing::Test {
protected:
    // Handles are keyed by their (even) address.
    static constexpr FilterKey kA = 0x1000, kB = 0x2000, kC = 0x3000, kD = 0x4000, kE = 0x5000;

    // Takes the count by value, so the handled count that applyRange writes back is dropped here.
    // A test that checks that count calls applyRange itself.
    NTSTATUS apply(FilterKey key, uint32_t mode, uint32_t first, uint32_t count)
    {
        return table.applyRange(key, mode, first, count);
    }

    // Flattens the chain into key and flag pairs in slot order. The used field bounds the walk
    // through an object, so slots past it are not read.
    std::vector<std::pair<FilterKey, uint8_t>> slots(uint32_t id) const
    {
        std::vector<std::pair<FilterKey, uint8_t>> out;
        for (const FILTER_OBJ* object = table.chain(id); object; object = object->next) {
            for (uint32_t i = 0; i < object->used; ++i)
                out.emplace_back(object->slot[i].key, object->slot[i].flags);
        }
        return out;
    }

    // A key without a slot and a key whose slot has no flags both give false. Tests that care
    // about leftover slots compare slots() instead.
    bool wants(FilterKey key, uint32_t id) const
    {
        for (const auto& [slotKey, flags] : slots(id)) {
            if (slotKey == key)
                return flags != 0;
        }
        return false;
    }

    // Must stay declared before the table, which is constructed with its address; members are
    // built in declaration order and destroyed in reverse.
    BusloadLog busload;
    FilterTable table{BusloadLog::record, &busload};
};

}  // namespace

TEST_F(FilterTableTest, RangesMustLieInOneIdentifierSpace)
{
    // The accepted ranges are 0x000 to 0x7FF, 0x20000000 to 0x3FFFFFFF and 0x40000000 to
    // 0x400000FF. Both ends being valid is not enough: 0x3FFFFFFF with a count of 2 ends at
    // 0x40000000, in the next space, and is refused. In the last row first plus count wraps to
    // 0x10, which would look like a small valid end.
    const struct {
        uint32_t first;
        uint32_t count;
        NTSTATUS status;
        uint32_t handled;
    } cases[] = {
        {0x000, 0x800, STATUS_SUCCESS, 0x800},
        {0x7F0, 0x10, STATUS_SUCCESS, 0x10},
        {0x7F0, 0x20, STATUS_INVALID_PARAMETER, 0},  // crosses into 0x800
        {0x7FF, 1, STATUS_SUCCESS, 1},
        {0x800, 1, STATUS_INVALID_PARAMETER, 0},
        {0x100, 0, STATUS_INVALID_PARAMETER, 0},
        {0x1FFFFFFF, 1, STATUS_INVALID_PARAMETER, 0},
        {0x1FFFFFFF, 2, STATUS_INVALID_PARAMETER, 0},
        {0x20000000, 0x20000000, STATUS_SUCCESS, 0x20000000},
        {0x3FFFFFFF, 1, STATUS_SUCCESS, 1},
        {0x3FFFFFFF, 2, STATUS_INVALID_PARAMETER, 0},
        {0x40000000, 0x100, STATUS_SUCCESS, 0x100},
        {0x400000FF, 2, STATUS_INVALID_PARAMETER, 0},
        {0x40000100, 1, STATUS_INVALID_PARAMETER, 0},
        {0xFFFFFFF0, 0x20, STATUS_INVALID_PARAMETER, 0},  // wraps
    };
    for (const auto& c : cases) {
        // The count goes in as requested and comes out as handled, 0 on refusal, so it needs a
        // copy that may be written.
        uint32_t count = c.count;
        EXPECT_EQ(table.applyRange(kA, FILTER_CLASSIC, c.first, count), c.status)
            << std::hex << c.first << " " << c.count;
        EXPECT_EQ(count, c.handled) << std::hex << c.first << " " << c.count;
    }
}

TEST_F(FilterTableTest, DisablingInsideARangeKeepsBothSides)
{
    ASSERT_EQ(apply(kA, FILTER_CLASSIC, 0x100, 0x100), STATUS_SUCCESS);
    ASSERT_EQ(apply(kA, FILTER_DISABLE | FILTER_CLASSIC, 0x180, 1), STATUS_SUCCESS);
    for (uint32_t id : {0x100u, 0x17Fu, 0x181u, 0x1FFu})
        EXPECT_TRUE(wants(kA, id)) << std::hex << id;
    // 0x0FF and 0x200 lie one step outside the enabled range, 0x180 is the hole.
    for (uint32_t id : {0x0FFu, 0x180u, 0x200u})
        EXPECT_FALSE(wants(kA, id)) << std::hex << id;
}

TEST_F(FilterTableTest, WholeSpaceMarksExpandWhenOneIdentifierLeaves)
{
    ASSERT_EQ(apply(kA, FILTER_CLASSIC | FILTER_REMOTE, 0x20000000, 0x20000000), STATUS_SUCCESS);
    ASSERT_EQ(apply(kA, FILTER_DISABLE | FILTER_CLASSIC | FILTER_REMOTE, 0x2ABCDEF1, 1), STATUS_SUCCESS);
    EXPECT_FALSE(wants(kA, 0x2ABCDEF1));
    // These lie at growing distances from the removed identifier, out to both ends of the space,
    // so a gap of the wrong size around it would show.
    for (uint32_t id : {0x2ABCDEF0u, 0x2ABCDEF2u, 0x2ABCD800u, 0x2ABC0000u, 0x2A800000u, 0x20000000u, 0x3FFFFFFFu})
        EXPECT_TRUE(wants(kA, id)) << std::hex << id;
    EXPECT_FALSE(wants(kA, 0x123));

    // Enabling it again and then removing everything leaves nothing behind.
    ASSERT_EQ(apply(kA, FILTER_CLASSIC | FILTER_REMOTE, 0x2ABCDEF1, 1), STATUS_SUCCESS);
    ASSERT_EQ(apply(kA, FILTER_DISABLE | FILTER_ALL_FLAGS, 0x20000000, 0x20000000), STATUS_SUCCESS);
    // Stricter than wants(): a slot left behind with empty flags would fail here.
    EXPECT_TRUE(slots(0x2ABCDEF1).empty());
    EXPECT_TRUE(slots(0x20000000).empty());
}

TEST_F(FilterTableTest, ARemovedSlotIsFilledByTheChainsLast)
{
    for (FilterKey key : {kA, kB, kC, kD, kE})
        ASSERT_EQ(apply(key, FILTER_CLASSIC, 0x123, 1), STATUS_SUCCESS);
    const FILTER_OBJ* chain = table.chain(0x123);
    ASSERT_NE(chain, nullptr);
    ASSERT_NE(chain->next, nullptr);  // four slots per object
    // Keys A to D fill the first object and E sits alone in the second.
    EXPECT_EQ(chain->next->used, 1u);

    ASSERT_EQ(apply(kB, FILTER_DISABLE | FILTER_CLASSIC, 0x123, 1), STATUS_SUCCESS);
    const std::vector<std::pair<FilterKey, uint8_t>> expected = {
        {kA, FILTER_CLASSIC}, {kE, FILTER_CLASSIC}, {kC, FILTER_CLASSIC}, {kD, FILTER_CLASSIC}};
    EXPECT_EQ(slots(0x123), expected);
    // E moved from the second object into B's place, so the second object is empty and must be
    // unlinked. The chain is fetched anew because the earlier pointer dates from before the
    // removal.
    EXPECT_EQ(table.chain(0x123)->next, nullptr);
}

TEST_F(FilterTableTest, FlagsOfOneKeyCombine)
{
    apply(kA, FILTER_CLASSIC, 0x10, 1);
    apply(kA, FILTER_FD, 0x10, 1);
    apply(kB, FILTER_REMOTE, 0x10, 1);
    apply(kA, FILTER_DISABLE | FILTER_CLASSIC, 0x10, 1);
    // A goes from classic to classic plus FD in one slot, then loses classic and keeps FD. B's
    // slot is untouched by A's changes.
    const std::vector<std::pair<FilterKey, uint8_t>> expected = {{kA, FILTER_FD}, {kB, FILTER_REMOTE}};
    EXPECT_EQ(slots(0x10), expected);
}

TEST_F(FilterTableTest, BusloadEventFollowsTheFirstAndLastKey)
{
    apply(kA, FILTER_CLASSIC | FILTER_REMOTE, ID_BUSLOAD_EVENT, 1);
    apply(kB, FILTER_CLASSIC | FILTER_REMOTE, 0x40000000, 0x10);
    apply(kA, FILTER_DISABLE | FILTER_ALL_FLAGS, 0x40000000, 0x100);
    // One switch so far: B joining while A held the event added none, and A leaving while B still
    // held it added none.
    EXPECT_EQ(busload.switches, std::vector<bool>{true});
    apply(kB, FILTER_DISABLE | FILTER_ALL_FLAGS, ID_BUSLOAD_EVENT, 1);
    EXPECT_EQ(busload.switches, (std::vector<bool>{true, false}));
}
