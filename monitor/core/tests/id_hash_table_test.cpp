/*
 * Checks the hash table that maps 32-bit keys to untyped pointers: slot counts, growth, the entry
 * limit, creation on a miss, and release of the values. Slots and limit are separate bounds, and
 * the tests reach each of them on its own. The table is driven through free functions, with plain
 * array addresses as values and counting callbacks in place of real allocation. The last test
 * compares it with a std::map under random keys.
 */
#include "core/id_hash_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace {

// Values are addresses inside one array so that tests can tell them apart.
std::vector<int> g_values(20000);
// Never null, and distinct for any 20000 consecutive numbers. g_values must not be resized, since
// that would move the addresses already stored.
void* ValueFor(uint32_t i)
{
    return &g_values[i % g_values.size()];
}

TEST(IdHashTable, SizesComeFromThePrimeTable)
{
    struct Case {
        uint32_t hint;
        uint32_t limit;
        int64_t slots;  // -1: creation fails
    };
    // The hints sit on both sides of a step: 4100 still gets 4099 slots, 4101 already gets 8191.
    // The limit of 10 does not make the table smaller, and a hint too far above the largest prime
    // fails.
    const Case cases[] = {
        {0, kIdHashUnlimited, 1033},
        {1, kIdHashUnlimited, 4099},
        {4100, kIdHashUnlimited, 4099},
        {4101, kIdHashUnlimited, 8191},
        {100000, 100000, 131071},
        {8388617, 10, 8388617},
        {8388619, 10, -1},
    };
    for (const Case& c : cases) {
        auto table = CreateIdHashTable(c.hint, c.limit);
        if (c.slots < 0) {
            EXPECT_EQ(table, nullptr) << "hint " << c.hint;
            continue;
        }
        ASSERT_NE(table, nullptr) << "hint " << c.hint;
        EXPECT_EQ(table->SlotCount(), c.slots) << "hint " << c.hint;
        EXPECT_EQ(table->entryCount, 0u);
    }
    // The result is strictly greater than the argument, so 4099 leads to 8191 and the last prime
    // leads to -1.
    EXPECT_EQ(NextIdHashPrime(4098), 4099);
    EXPECT_EQ(NextIdHashPrime(4099), 8191);
    EXPECT_EQ(NextIdHashPrime(8388616), 8388617);
    EXPECT_EQ(NextIdHashPrime(8388617), -1);
}

TEST(IdHashTable, GrowsWhenTheSlotsAreTakenAndKeepsEveryEntry)
{
    auto table = CreateIdHashTable(0, kIdHashUnlimited);
    ASSERT_NE(table, nullptr);
    for (uint32_t key = 0; key < 1033; ++key)
        ASSERT_TRUE(InsertIdHashEntry(*table, key * 7919, ValueFor(key)));
    EXPECT_EQ(table->SlotCount(), 1033u);
    // 0xDEAD is 57005, which is no multiple of 7919, so the key is absent and the search meets no
    // free slot to stop at.
    EXPECT_EQ(FindIdHashEntry(*table, 0xDEAD), nullptr) << "a search in a full table must end";

    // Entry 1034 finds all 1033 slots taken and makes the table grow. The loop below then looks up
    // every key, as growing has to place each entry anew.
    ASSERT_TRUE(InsertIdHashEntry(*table, 1033 * 7919, ValueFor(1033)));
    EXPECT_EQ(table->SlotCount(), 4099u);
    EXPECT_EQ(table->entryCount, 1034u);
    for (uint32_t key = 0; key <= 1033; ++key)
        EXPECT_EQ(FindIdHashEntry(*table, key * 7919), ValueFor(key));
}

TEST(IdHashTable, InsertReplacesAnExistingKeyAndRefusesNullAndTheLimit)
{
    auto table = CreateIdHashTable(0, 2);
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(InsertIdHashEntry(*table, 5, nullptr));
    EXPECT_TRUE(InsertIdHashEntry(*table, 5, ValueFor(1)));
    // The result says whether the key was new, not whether the value was stored: this call returns
    // false and still replaces the value.
    EXPECT_FALSE(InsertIdHashEntry(*table, 5, ValueFor(2)));
    EXPECT_EQ(FindIdHashEntry(*table, 5), ValueFor(2));
    EXPECT_TRUE(InsertIdHashEntry(*table, 6, ValueFor(3)));
    // Two entries fill the table because of its limit, although it has far more slots.
    EXPECT_TRUE(IsIdHashTableFull(*table));
    EXPECT_FALSE(InsertIdHashEntry(*table, 7, ValueFor(4)));
    EXPECT_FALSE(InsertIdHashEntry(*table, 6, ValueFor(5))) << "replacing is allowed at the limit";
    EXPECT_EQ(FindIdHashEntry(*table, 6), ValueFor(5));
    EXPECT_EQ(table->entryCount, 2u);
}

// Counts its calls through userData and returns null on the second one, which plays a failed
// creation.
void* CreateCounting(void* userData)
{
    int& calls = *static_cast<int*>(userData);
    return ++calls == 2 ? nullptr : ValueFor(100 + calls);
}

TEST(IdHashTable, FindOrCreateCallsBackOnlyOnAMissBelowTheLimit)
{
    auto table = CreateIdHashTable(0, 2);
    ASSERT_NE(table, nullptr);
    int calls = 0;
    EXPECT_EQ(FindOrCreateIdHashEntry(*table, 1, CreateCounting, &calls), ValueFor(101));
    EXPECT_EQ(FindOrCreateIdHashEntry(*table, 1, CreateCounting, &calls), ValueFor(101));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(FindOrCreateIdHashEntry(*table, 2, CreateCounting, &calls), nullptr) << "null is not stored";
    EXPECT_EQ(table->entryCount, 1u);
    // The failed creation left nothing behind, so the same key calls back again. This is call 3,
    // hence ValueFor(103).
    EXPECT_EQ(FindOrCreateIdHashEntry(*table, 2, CreateCounting, &calls), ValueFor(103));
    EXPECT_EQ(FindOrCreateIdHashEntry(*table, 3, CreateCounting, &calls), nullptr) << "at the limit";
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(FindOrCreateIdHashEntry(*table, 4, nullptr, nullptr), nullptr);
}

TEST(IdHashTable, ATableThatCannotGrowFailsWhenFull)
{
    // 1033 slots, limit 2000: growing would need 2066 <= limit, which fails.
    auto table = CreateIdHashTable(0, 2000);
    ASSERT_NE(table, nullptr);
    for (uint32_t key = 0; key < 1033; ++key)
        ASSERT_TRUE(InsertIdHashEntry(*table, key, ValueFor(key)));
    EXPECT_FALSE(GrowIdHashTable(*table));
    EXPECT_FALSE(InsertIdHashEntry(*table, 5000, ValueFor(1)));
    int calls = 0;
    EXPECT_EQ(FindOrCreateIdHashEntry(*table, 5000, CreateCounting, &calls), nullptr);
    // Room is checked before the callback runs, so no value is created that could not be stored.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(FindOrCreateIdHashEntry(*table, 77, CreateCounting, &calls), ValueFor(77)) << "hits still work";
    EXPECT_FALSE(InsertIdHashEntry(*table, 77, ValueFor(78)));
    EXPECT_EQ(FindIdHashEntry(*table, 77), ValueFor(78));
}

void CountValue(void* /*value*/, void* argument)
{
    ++*static_cast<int*>(argument);
}
int g_released = 0;
// Only counts, as the values are elements of g_values and must not be freed.
void Release(void* /*value*/)
{
    ++g_released;
}

TEST(IdHashTable, VisitsClearsAndDestroysEveryEntry)
{
    auto table = CreateIdHashTable(0, kIdHashUnlimited);
    ASSERT_NE(table, nullptr);
    // 3000 entries exceed the first 1033 slots, so the visit and the clearing run on a table that
    // has grown.
    for (uint32_t key = 0; key < 3000; ++key)
        InsertIdHashEntry(*table, key * 3, ValueFor(key));
    int visited = 0;
    ForEachIdHashEntry(*table, CountValue, &visited);
    EXPECT_EQ(visited, 3000);

    g_released = 0;
    ClearIdHashTable(*table, Release);
    EXPECT_EQ(g_released, 3000);
    EXPECT_EQ(table->entryCount, 0u);
    EXPECT_EQ(FindIdHashEntry(*table, 3), nullptr);

    // A cleared table can be filled again. Destroying it then releases just these two entries and
    // not the earlier 3000 once more.
    InsertIdHashEntry(*table, 1, ValueFor(1));
    InsertIdHashEntry(*table, 2, ValueFor(2));
    g_released = 0;
    DestroyIdHashTable(std::move(table), Release);
    EXPECT_EQ(g_released, 2);
}

TEST(IdHashTable, AgreesWithAMapUnderRandomUse)
{
    const uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto table = CreateIdHashTable(0, kIdHashUnlimited);
    ASSERT_NE(table, nullptr);
    std::map<uint32_t, void*> model;
    for (uint32_t i = 0; i < 20000; ++i) {
        // Keys from a narrow range collide often, wide ones exercise the step.
        const uint32_t key = i % 3 ? random() % 5000 : random();
        // Has to be looked up before the model is updated, or no key would ever count as new.
        const bool isNew = model.find(key) == model.end();
        EXPECT_EQ(InsertIdHashEntry(*table, key, ValueFor(i)), isNew);
        // The latest value wins in both. i stays below the 20000 elements of g_values, so each
        // round stores a different address and a stale value shows up.
        model[key] = ValueFor(i);
    }
    EXPECT_EQ(table->entryCount, model.size());
    for (const auto& [key, value] : model)
        ASSERT_EQ(FindIdHashEntry(*table, key), value) << "key " << key;
}

}  // namespace
