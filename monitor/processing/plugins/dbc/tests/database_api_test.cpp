/*
 * Tests the functions a user of the database calls: number parsing, value text lookup, list
 * walking and freeing. The databases come from corpus files or from text built in the test. Null
 * arguments are checked along with the normal cases, since several of these functions accept them.
 */
#include "dbc_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace dbc_test;

namespace {

TEST(DbcDatabaseApi, ParseNumbersWithBaseFromPrefix)
{
    // The prefix picks the base, so 0x1F is 31 and 010 is octal 8. A text with a tail, such as
    // 12a, still gives the number in front but is marked invalid.
    const struct {
        const char* text;
        long value;
        int valid;
    } cases[] = {
        {"42", 42, 1}, {"0x1F", 31, 1}, {"010", 8, 1}, {"-1", -1, 1}, {"12a", 12, 0}, {"", 0, 0}, {nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        // Neither 0 nor 1, so a call that leaves valid unset fails the test.
        int valid = -1;
        EXPECT_EQ(DbcParseLong(c.text, &valid), c.value);
        EXPECT_EQ(valid, c.valid);
    }
    int valid = 0;
    // Above 2147483647, the largest signed 32-bit value, as identifiers with the extended flag can
    // be.
    EXPECT_EQ(DbcParseULong("2566844672", &valid), 2566844672ul);
    EXPECT_EQ(valid, 1);
}

TEST(DbcDatabaseApi, FindValueTextComparesUnderMask)
{
    const Database db = parseFile(corpusPath("annotations.dbc"), kDbcParseSortDeep);
    const DbcPointerArray values = signal(*message(*db, 100), "Headlight")->valueDescs;
    EXPECT_STREQ(DbcFindValueText(values, 3, 0x3), "High beam");
    // 0xFD & 0x3 is 1, so this has to find the same text as a lookup of 1.
    EXPECT_STREQ(DbcFindValueText(values, 0xFD, 0x3), "Low beam");
    EXPECT_EQ(DbcFindValueText(values, 2, 0x3), nullptr) << "an empty description";
    // A zero mask is expected to find nothing, although all values would be equal under it.
    EXPECT_EQ(DbcFindValueText(values, 3, 0), nullptr);
    EXPECT_EQ(DbcFindValueText(nullptr, 3, 0x3), nullptr);
    EXPECT_STREQ(DbcFindValueText(signal(*message(*db, 100), "Raw32")->valueDescs, 0xFFFFFFFF, 0xFFFFFFFF), "All ones");
}

TEST(DbcDatabaseApi, ListsGrowPastTheirStepAndEndInNull)
{
    // The list grows by 10 slots at a time, so 25 signals take it through capacities 10, 20 and
    // 30.
    std::string dbcText = "BO_ 1 M: 8 N\n";
    for (int i = 0; i < 25; ++i)
        dbcText += " SG_ S" + std::to_string(i) + " : " + std::to_string(i) + "|1@1+ (1,0) [0|1] \"\" N\n";
    const Database db = parseText(dbcText);
    const DbcSignalGroup* group = static_cast<DbcSignalGroup*>(message(*db, 1)->groups[0]);
    ASSERT_EQ(DbcCount(group->signals), 25u);
    // The slot after the last element holds the closing null.
    EXPECT_EQ(group->signals[25], nullptr);
    DbcIterator it = DbcIterBegin(group->signals);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(text(DbcNextSignal(&it)->name), "S" + std::to_string(i));
    EXPECT_EQ(DbcNextSignal(&it), nullptr);
    // Asked twice, because the iterator must stay at the end and not run past it.
    EXPECT_EQ(DbcNextSignal(&it), nullptr);

    DbcIterator none = DbcIterBegin(nullptr);
    EXPECT_EQ(DbcNext(&none), nullptr);
    EXPECT_EQ(DbcNext(nullptr), nullptr);
    EXPECT_EQ(DbcCount(nullptr), 0u);
}

int releasedCount = 0;
void countRelease(void*)
{
    ++releasedCount;
}

TEST(DbcDatabaseApi, FreeReleasesUserDataAndCanKeepThePool)
{
    Database parsed = parseFile(corpusPath("multiplexed.dbc"));
    // The test takes ownership here, since DbcFree below frees the database and the wrapper must
    // not do so again.
    DbcDatabase* db = parsed.release();
    db->releaseMessageData = countRelease;
    db->releaseSignalData = countRelease;
    db->releaseGroupData = countRelease;
    db->releaseValueDescData = countRelease;
    db->userData = std::malloc(4);
    DbcMessage* twoSelectors = message(*db, 513);
    twoSelectors->multiplexor->userData = std::malloc(4);
    twoSelectors->userData = std::malloc(4);
    signal(*twoSelectors, "First")->userData = std::malloc(4);
    static_cast<DbcValueDesc*>(signal(*twoSelectors, "First")->valueDescs[0])->userData = std::malloc(4);
    static_cast<DbcSignalGroup*>(twoSelectors->groups[1])->userData = std::malloc(4);

    // Fetched before DbcFree, which sets db to null; with the keep flag the pool outlives the
    // database and is then freed separately.
    DbcPointerArray pool = DbcGetStringPool(db);
    const uint32_t pooled = DbcCount(pool);
    releasedCount = 0;
    DbcFree(&db, kDbcFreeKeepStringPool | kDbcFreeUserData);
    EXPECT_EQ(db, nullptr);
    // The five are the multiplexor, the message, the signal First, its first value description and
    // group 1. The database's own user data is not among them.
    EXPECT_EQ(releasedCount, 5) << "one call per record with user data; the multiplexor once";

    EXPECT_EQ(DbcCount(pool), pooled);
    // Reads a string and not just the count, to show that the texts were kept along with the list.
    EXPECT_STREQ(static_cast<const char*>(pool[0]), "Muxed");
    DbcFreeStringPool(&pool);
    EXPECT_EQ(pool, nullptr);
    DbcFree(&db, 0);  // a null handle is left alone
}

}  // namespace
