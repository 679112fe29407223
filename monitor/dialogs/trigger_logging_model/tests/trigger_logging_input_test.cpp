// The keystroke filters, the log-name check and the output page's rules.
#include <gtest/gtest.h>

#include "dialogs/trigger_logging_input.h"

namespace dialogs {
namespace {

// Each text goes through all three filters. "12a" fails each for a different reason: no 0x prefix
// for the identifier, three characters for the byte, a letter for the duration. Eleven digits are
// too long for an identifier, but durations have no length limit.
TEST(TriggerInput, KeystrokeFilters)
{
    const struct {
        const char* text;
        bool id, byte, duration;
    } cases[] = {
        {"", true, true, true},          {"0x", true, false, false},       {"0X1f", true, false, false},
        {"0x1x", false, false, false},   {"123", true, false, true},       {"12a", false, false, false},
        {"1F", false, true, false},      {"fff", false, false, false},     {"12345678901", false, false, true},
        {"1:02:03", false, false, true}, {"1:2:3:4", false, false, false}, {"-1", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidIdInput(c.text), c.id) << c.text;
        EXPECT_EQ(IsValidHexByteInput(c.text), c.byte) << c.text;
        EXPECT_EQ(IsValidDurationInput(c.text), c.duration) << c.text;
    }
}

// Covers both name patterns and their near misses. "bench-20240131-x.qrmlog" has its first dash at
// position 5 instead of 8, and "abcdefgh-123456-x.qrmlog" has both dashes in place but no leading
// digit.
TEST(TriggerInput, SplitAndPrependSeriesNamesAreRefused)
{
    const struct {
        const char* name;
        bool series;
    } cases[] = {
        {"run.qrmlog", false},
        {"run-7.qrmlog", true},
        {"run-0012.linlog", true},
        {"my-run.qrmlog", false},
        {"run-.qrmlog", false},
        {"a-b-3.x", true},
        {"20240131-235959-bench.qrmlog", true},
        {"2024013x-235959-bench.qrmlog", true},  // "%d" reads the leading digits
        {"bench-20240131-x.qrmlog", false},
        {"abcdefgh-123456-x.qrmlog", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSeriesFileName(c.name), c.series) << c.name;
}

TEST(TriggerInput, OutputRules)
{
    EXPECT_FALSE(CircularOverwriteEnabled(false, false, false));
    EXPECT_TRUE(CircularOverwriteEnabled(false, true, false));
    // Circular overwriting without a split rule has no effect, so appending stays possible.
    EXPECT_TRUE(AppendEnabled(false, true, false, false, false));
    EXPECT_FALSE(AppendEnabled(false, true, true, false, false));
    EXPECT_FALSE(AppendEnabled(true, false, false, false, false));

    // One object collects the options step by step, so each expectation depends on the assignments
    // before it and their order matters.
    processing::TriggerOutputSettings output;
    EXPECT_TRUE(AsksBeforeOverwrite(output));
    output.append_check = true;
    EXPECT_FALSE(AsksBeforeOverwrite(output)) << "appending without a split rule";
    output.splitsize_check = true;
    EXPECT_FALSE(AsksBeforeOverwrite(output));
    output.splitcirc_check = true;
    EXPECT_TRUE(AsksBeforeOverwrite(output)) << "a circular series overwrites";
    output.prependdate_check = true;
    EXPECT_FALSE(AsksBeforeOverwrite(output));
}

}  // namespace
}  // namespace dialogs
