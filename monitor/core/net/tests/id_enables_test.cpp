/*
 * Checks the path from typed identifier bounds to enables on a driver handle. Fields become a
 * range, adding or deleting a range marks identifiers in IdEnableTables, and ApplyIdEnables turns
 * the pending marks into driver calls, asking the user when one fails. The tests watch
 * enabledCount closely: it includes identifiers still waiting to be enabled and must agree with
 * the table after failures too. Scripted functions stand in for the driver and the message box, so
 * results and answers can be set per identifier.
 */
#include "net/id_enables.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using namespace net;

TEST(IdRangeFields, TypedBoundsBecomeASafeRange)
{
    struct Case {
        IdRangeFields fields;
        bool lin;
        TypedIdRange range;
    };
    // The fields are from, to, 29-bit and decimal. An unusable bound counts as empty. With both
    // empty the whole range is taken, with only the upper one given the range starts at 0, and
    // with only the lower one it is that single identifier: "5" and "-1" give 5 to 5. Swapped
    // bounds are put in order. In the LIN row 70 is above 63, so 10 to 10 remains.
    const Case cases[] = {
        {{"", "", false, false}, false, {0, 2047, false}},
        {{"", "", true, false}, false, {0, 0x1FFFFFFF, true}},
        {{"7FF", "100", false, false}, false, {0x100, 0x7FF, false}},
        {{"800", "", false, false}, false, {0, 2047, false}},  // above the limit: both empty
        {{"800", "10", false, false}, false, {0, 0x10, false}},
        {{"-5", "20", false, true}, false, {0, 20, false}},  // negative: refused
        {{"5", "-1", false, true}, false, {5, 5, false}},
        {{"99999999999999999999", "3", false, true}, false, {0, 3, false}},
        {{"12", "", false, true}, false, {12, 12, false}},
        {{"zz", "40", false, false}, false, {0, 0x40, false}},
        {{"10", "70", true, true}, true, {10, 10, false}},  // LIN: 63 at most, never 29-bit
    };
    for (const auto& c : cases) {
        const TypedIdRange range = ReadIdRangeFields(c.fields, c.lin);
        EXPECT_EQ(range.first, c.range.first) << c.fields.from << ".." << c.fields.to;
        EXPECT_EQ(range.last, c.range.last) << c.fields.from << ".." << c.fields.to;
        EXPECT_EQ(range.is29, c.range.is29) << c.fields.from << ".." << c.fields.to;
    }
}

TEST(IdRanges, DeleteWhileRunningCountsOnlyEnabledIdentifiers)
{
    IdEnableTables tables;
    // All 16 are counted at once, although they are only marked to be enabled.
    EXPECT_EQ(AddIdRange(tables, {0x100, 0x10F, false}), 16);
    for (int id = 0x100; id <= 0x107; ++id)
        tables.active[id] = kIdEnabled;  // the first half is on the handle, the rest still to come
    // While running, only the 8 identifiers on the handle are marked for disabling. The 8 still
    // waiting keep their mark, so the count goes from 16 to 8.
    EXPECT_EQ(DeleteIdRange(tables, {0x100, 0x1FF, false}, true), 8);
    EXPECT_EQ(tables.enabledCount, 8u);
    EXPECT_EQ(tables.active[0x100], kIdToDisable);
    EXPECT_EQ(tables.active[0x108], kIdToEnable);
    EXPECT_EQ(tables.edited[0x100], kIdDisabled);

    // When not running, the waiting 8 are dropped too. Those already marked for disabling are not
    // counted a second time.
    EXPECT_EQ(DeleteIdRange(tables, {0, 2047, false}, false), 8);
    EXPECT_EQ(tables.enabledCount, 0u);
}

// Scripted answers of the driver per identifier, and the message box.
struct FakeDriver {
    std::map<std::int32_t, std::vector<VYLAN_RESULT>> answers;
    std::vector<std::int32_t> calls;
};
// scripted() is a free function and reaches the current test's driver through this pointer, so
// SetUp must set it before any call.
FakeDriver* fake = nullptr;

VYLAN_RESULT scripted(const NetEntryPoints&, VYLAN_HANDLE, std::int32_t id)
{
    fake->calls.push_back(id);
    auto& list = fake->answers[id];
    if (list.empty())
        return VYLAN_SUCCESS;
    const VYLAN_RESULT result = list.front();
    // The last answer is never removed and repeats: a list of one error fails on every call, while
    // an error followed by success fails once.
    if (list.size() > 1)
        list.erase(list.begin());
    return result;
}

class ScriptedSink : public MessageSink {
public:
    std::vector<int> answers;
    std::vector<std::string> texts;
    int Show(const std::string& text, const std::string&, unsigned) override
    {
        texts.push_back(text);
        // Answers are used up in order. When none are left the box returns kIdOk.
        const int answer = answers.empty() ? kIdOk : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return answer;
    }
    void SetRemoteError(const std::string&) override { }
};

class ApplyIdEnablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake = &driver;
        // Both directions share one function, so the call list shows identifiers and their order
        // but not whether each was enabled or disabled.
        vylan.enableId = &scripted;
        vylan.disableId = &scripted;
    }
    FakeDriver driver;
    NetEntryPoints vylan;
    ScriptedSink sink;
    IdEnableTables tables;
};

TEST_F(ApplyIdEnablesTest, FailedDisablesKeepTheIdentifierEnabledAsTheDriverDoes)
{
    for (int id : {1, 2, 3})
        tables.active[id] = kIdToDisable;
    tables.active[4] = kIdToEnable;
    // Identifier 4 is counted in advance. The three failed or skipped disables add 3 and the
    // skipped enable takes 1 away, which gives the 3 expected below.
    tables.enabledCount = 1;
    driver.answers[1] = {VYLAN_INVALID_HANDLE};
    driver.answers[2] = {VYLAN_INVALID_HANDLE};
    sink.answers = {kIdIgnore, kIdAbort};
    ApplyIdEnables(tables, vylan, 256, sink, nullptr);
    EXPECT_EQ(tables.active[1], kIdEnabled) << "Ignore";
    EXPECT_EQ(tables.active[2], kIdEnabled) << "Abort";
    EXPECT_EQ(tables.active[3], kIdEnabled) << "not touched after Abort";
    EXPECT_EQ(tables.active[4], kIdDisabled) << "not enabled after Abort";
    EXPECT_EQ(tables.enabledCount, 3u) << "the three that stay enabled";
    EXPECT_EQ(driver.calls, (std::vector<std::int32_t>{1, 2}));
    ASSERT_EQ(sink.texts.size(), 2u);
    // rfind with position 0 tests for a prefix, so the system's wording after the error number is
    // left open.
    EXPECT_EQ(sink.texts[0].rfind("ID 1 disable failed.\n(Error $00000006 ", 0), 0u) << sink.texts[0];
}

TEST_F(ApplyIdEnablesTest, RetryAndSuccessCodes)
{
    tables.active[7] = kIdToEnable;
    tables.active[8] = kIdToEnable;
    tables.active[9] = kIdToDisable;
    tables.enabledCount = 2;
    driver.answers[7] = {VYLAN_TX_ERROR, VYLAN_SUCCESS};
    // Already enabled and not enabled both mean that the driver is in the wanted state, so they
    // count as success and show no box. The single box comes from the error on 7, where Retry
    // leads to the scripted success.
    driver.answers[8] = {VYLAN_ID_ALREADY_ENABLED};
    driver.answers[9] = {VYLAN_ID_NOT_ENABLED};
    sink.answers = {kIdRetry};
    ApplyIdEnables(tables, vylan, 256, sink, nullptr);
    EXPECT_EQ(tables.active[7], kIdEnabled);
    EXPECT_EQ(tables.active[8], kIdEnabled);
    EXPECT_EQ(tables.active[9], kIdDisabled);
    EXPECT_EQ(tables.enabledCount, 2u);
    EXPECT_EQ(sink.texts.size(), 1u);
}

TEST_F(ApplyIdEnablesTest, NoSystemResourcesIsRetriedOnlyForAWhile)
{
    tables.active[5] = kIdToEnable;
    tables.enabledCount = 1;
    driver.answers[5] = {VYLAN_INSUFFICIENT_RESOURCES};
    sink.answers = {kIdIgnore};
    IdEnableLimits limits;
    // This error is retried without asking until the time is up, and then the box appears once.
    // The short limit keeps the test quick.
    limits.resourceRetry = std::chrono::milliseconds(50);
    ApplyIdEnables(tables, vylan, 256, sink, nullptr, limits);
    EXPECT_GT(driver.calls.size(), 1u);
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0].rfind("ID 5 enable failed.\n(Error $000005AA ", 0), 0u) << sink.texts[0];
    EXPECT_EQ(tables.active[5], kIdDisabled);
    EXPECT_EQ(tables.enabledCount, 0u);
}

TEST(IdRanges, EnabledRunsAreListedInTheDisplayBase)
{
    IdEnableTables tables;
    AddIdRange(tables, {0x10, 0x1F, false});
    AddIdRange(tables, {0x7FF, 0x7FF, false});
    // Runs are inclusive, and a lone identifier is shown as a run from itself to itself. Hex text
    // has three digits and decimal four, so 0x10 to 0x1F reads 0016 - 0031.
    const auto hex = EnabledIdRuns(tables, false);
    ASSERT_EQ(hex.size(), 2u);
    EXPECT_EQ(hex[0].text, "010 - 01F");
    EXPECT_EQ(hex[1].text, "7FF - 7FF");
    EXPECT_EQ(EnabledIdRuns(tables, true)[0].text, "0016 - 0031");
}

}  // namespace

namespace {

struct RegionCall {
    VYLAN_HANDLE handle = 0;
    std::int32_t start = 0;
    std::int32_t count = 0;
    int calls = 0;
} regionCall;

VYLAN_RESULT recordRegion(VYLAN_HANDLE handle, std::int32_t start, std::int32_t* count)
{
    // The old call count is read before the assignment replaces the whole record.
    regionCall = {handle, start, *count, regionCall.calls + 1};
    return VYLAN_SUCCESS;
}

TEST(IdOperations, LinIdentifiersAreRegionsOfOneIdentifier)
{
    NetEntryPoints vylan;
    // The operations look up the region entry points in the table passed with each call, so
    // setting those after this line still takes effect.
    vylan.UseLinIdOperations();
    EXPECT_EQ(vylan.enableId(vylan, 7, 5), VYLAN_RESULT(-1)) << "without region entry points every LIN enable fails";
    EXPECT_EQ(vylan.disableId(vylan, 7, 5), VYLAN_RESULT(-1));

    vylan.canIdRegionAdd = &recordRegion;
    vylan.canIdRegionDelete = &recordRegion;
    EXPECT_EQ(vylan.enableId(vylan, 7, 5), VYLAN_SUCCESS);
    EXPECT_EQ(regionCall.handle, 7);
    // The region start is 0x30000 plus the LIN identifier: 5 gives 0x30005 and 63 gives 0x3003F.
    EXPECT_EQ(regionCall.start, 0x30005);
    EXPECT_EQ(regionCall.count, 1);
    EXPECT_EQ(vylan.disableId(vylan, 7, 63), VYLAN_SUCCESS);
    EXPECT_EQ(regionCall.start, 0x3003F);
    EXPECT_EQ(regionCall.calls, 2);
}

}  // namespace

namespace {

TEST(IdRanges, WantedStatesOfTheCanopenDialog)
{
    IdEnableTables tables;
    AddIdRange(tables, {0x180, 0x181, false});
    tables.active[0x181] = kIdEnabled;  // on the handle
    std::array<std::uint8_t, kIdTableSize> wanted{};
    EXPECT_FALSE(ApplyWantedIdStates(tables, wanted, true)) << "nothing wanted, nothing changed";

    wanted[0x180] = kIdToDisable;  // not on the handle yet: stays while running
    wanted[0x181] = kIdToDisable;
    wanted[0x700] = kIdToEnable;
    wanted[0x7FF] = kIdToEnable;  // never changed here
    // The count starts at 2, loses 0x181 and gains 0x700, so it is 2 again.
    EXPECT_TRUE(ApplyWantedIdStates(tables, wanted, true));
    EXPECT_EQ(tables.active[0x180], kIdToEnable);
    EXPECT_EQ(tables.active[0x181], kIdToDisable);
    EXPECT_EQ(tables.active[0x700], kIdToEnable);
    EXPECT_EQ(tables.active[0x7FF], kIdDisabled);
    EXPECT_EQ(tables.enabledCount, 2u);

    // Without a running net the waiting 0x180 can be dropped at once, which takes the count to 1.
    // Calling again with the same table finds nothing left to change and returns false.
    EXPECT_TRUE(ApplyWantedIdStates(tables, wanted, false));
    EXPECT_EQ(tables.active[0x180], kIdDisabled);
    EXPECT_EQ(tables.enabledCount, 1u);
    EXPECT_FALSE(ApplyWantedIdStates(tables, wanted, false)) << "enabling an enabled identifier changes nothing";
}

}  // namespace
