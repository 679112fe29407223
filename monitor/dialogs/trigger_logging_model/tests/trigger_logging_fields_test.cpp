// The trigger and logging dialog's fields: number and duration reading, the
// identifier clamps, round trips and the unattended confirmation.
#include <gtest/gtest.h>

#include "dialogs/trigger_logging_fields.h"

namespace dialogs {
namespace {

using processing::CTriggerSettings;

// Empty text means "not set": it reads as -1 and does not count as an adjustment. Malformed or
// negative text also gives -1 but sets the flag, while a number above the maximum is cut to the
// maximum and flagged. The rows with 2147483647 and 99999999999 show that kFieldMaximum lies below
// the largest 32-bit value and that digits too long for 32 bits still end at the limit.
TEST(TriggerFields, NumberFieldReading)
{
    struct Case {
        const char* text;
        bool hex;
        std::int32_t maximum;
        std::int32_t value;
        bool adjusted;
    };
    const Case cases[] = {
        {"", false, 100, -1, false},
        {"  42 ", false, 100, 42, false},
        {"0x", false, 100, -1, true},
        {"0x1F", false, 100, 31, false},
        {"0X1F", false, 100, -1, true},
        {"1F", true, 255, 31, false},
        {"12a", false, 100, -1, true},
        {"101", false, 100, 100, true},
        {"-5", false, 100, -1, true},
        {"2147483647", false, kFieldMaximum, kFieldMaximum, true},
        {"99999999999", false, kFieldMaximum, kFieldMaximum, true},
        {"0", false, 100, 0, false},
    };
    for (const Case& c : cases) {
        // Starts false for each row, so that a flag set by an earlier text cannot satisfy a later
        // one.
        bool adjusted = false;
        EXPECT_EQ(ReadNumberField(c.text, c.hex, c.maximum, adjusted), c.value) << c.text;
        EXPECT_EQ(adjusted, c.adjusted) << c.text;
    }
}

// The flag tells whether the text was already in the normal form, not only whether it could be
// read. "1:2:3" and "1:02:03" both give 1*3600 + 2*60 + 3 = 3723 seconds, but just the first
// counts as adjusted. A zero duration reads as -1, the same as an empty field.
TEST(TriggerFields, DurationParsingNormalises)
{
    struct Case {
        const char* text;
        std::int32_t seconds;
        bool adjusted;
    };
    // The row "596524:00:00" is 2147486400 seconds, slightly more than a signed 32-bit number can
    // hold, so it fails if the parts are multiplied without a wider type or a check.
    const Case cases[] = {
        {"", -1, false},
        {"90", 90, true},
        {"1:2:3", 3723, true},
        {"1:02:03", 3723, false},
        {"0", -1, true},
        {"0:00:00", -1, false},
        {"2:30", 150, true},
        {"x", -1, true},
        {"1:-2:00", -1, true},
        {" 0:01:30", 90, true},
        // Beyond the field's maximum, however large the parts are.
        {"596524:00:00", kFieldMaximum, true},
        {"99999999999:0:0", kFieldMaximum, true},
        {"0:0:99999999999999999999", kFieldMaximum, true},
    };
    for (const Case& c : cases) {
        bool adjusted = false;
        EXPECT_EQ(ParseDuration(c.text, adjusted), c.seconds) << c.text;
        EXPECT_EQ(adjusted, c.adjusted) << c.text;
    }
    // Hours are not padded, minutes and seconds are. The text for -1 is empty, which ParseDuration
    // reads back as -1.
    EXPECT_EQ(FormatDuration(3723), "1:02:03");
    EXPECT_EQ(FormatDuration(-1), "");
}

// The upper limit depends on the bit29 flag and on the last argument: 2047 for an 11-bit
// identifier, 0x1FFFFFFF with bit29 set, and 63 when the last argument is true.
TEST(TriggerFields, IdentifiersAreClampedToTheirRange)
{
    TriggerLoggingFields fields;
    fields.startFrame.from = "3000";
    fields.endFrame.bit29 = true;
    fields.endFrame.from = "0x3FFFFFFF";
    CTriggerSettings working;
    // False reports that something was adjusted. The settings are filled in all the same, with the
    // clamped values checked below.
    EXPECT_FALSE(ReadTriggerFields(fields, working, false));
    EXPECT_EQ(working.startFrame.can_id_from, 2047);
    EXPECT_EQ(working.endFrame.can_id_from, 0x1FFFFFFF);
    EXPECT_TRUE(working.endFrame.can_id_from_hex);
    // The hexadecimal flag is kept with the number, so the clamped value comes back in the
    // notation the user typed.
    EXPECT_EQ(LoadTriggerFields(working).endFrame.from, "0x1FFFFFFF");

    // Clearing the fields removes the two identifiers that were too large, which leaves 100 as the
    // cause of the second false.
    fields = {};
    fields.startFrame.to = "100";
    EXPECT_FALSE(ReadTriggerFields(fields, working, true));
    EXPECT_EQ(working.startFrame.can_id_to, 63);
}

// Byte texts are read as hexadecimal. Byte 0 has data but neither mask nor differ text, so it is
// compared in full with mask 0xFF. Byte 1 has a differ text, which sets can_maskNE and leaves its
// ordinary mask at 0. Byte 2 has no data and stays invalid.
TEST(TriggerFields, DataMaskAndDifferBytes)
{
    TriggerLoggingFields fields;
    fields.startFrame.data[0] = "12";
    fields.startFrame.data[1] = "34";
    fields.startFrame.differ[1] = "01";
    CTriggerSettings working;
    EXPECT_TRUE(ReadTriggerFields(fields, working, false));
    const auto& frame = working.startFrame;
    EXPECT_TRUE(frame.can_valid[0]);
    EXPECT_EQ(frame.can_data[0], 0x12);
    EXPECT_EQ(frame.can_mask[0], 0xFF);
    EXPECT_EQ(frame.can_maskNE[0], 0);
    EXPECT_EQ(frame.can_mask[1], 0);
    EXPECT_EQ(frame.can_maskNE[1], 1);
    EXPECT_FALSE(frame.can_valid[2]);
}

// None of the split check boxes is set here, yet 500, 10 and 1 are raised to 1000, 50 and 2, and
// the call reports the change by returning false.
TEST(TriggerFields, SplitLowerLimitsApplyEvenWhenUnchecked)
{
    TriggerLoggingFields fields;
    fields.splitNumber = "500";
    fields.splitSize = "10";
    fields.splitCircular = "1";
    CTriggerSettings working;
    EXPECT_FALSE(ReadTriggerFields(fields, working, false));
    EXPECT_EQ(working.output.splitnumber_value, 1000);
    EXPECT_EQ(working.output.splitsize_value, 50);
    EXPECT_EQ(working.output.splitcirc_value, 2);
}

// Mixes hexadecimal and decimal identifiers, a length of 0 and a partial mask, because these are
// easily lost when settings pass through text fields.
TEST(TriggerFields, ValidSettingsSurviveLoadAndRead)
{
    CTriggerSettings source;
    source.preceding_check = true;
    source.preceding_value = 200;
    source.start_can_check = true;
    source.startFrame.can_id_from = 0x100;
    source.startFrame.can_id_from_hex = true;
    source.startFrame.can_id_to = 300;
    source.startFrame.can_len = 0;
    source.startFrame.can_valid[3] = true;
    source.startFrame.can_data[3] = 0xAB;
    source.startFrame.can_mask[3] = 0xF0;
    source.time_check = true;
    source.time_value = 5000;
    source.end_vyev = true;
    source.endEvent.vyev_cs = true;
    source.output.output_check = true;
    source.output.filename = "/tmp/run.qrmlog";
    source.output.splitdur_check = true;
    source.output.splitdur_value = 3723;
    source.output.overwrite_check = true;
    source.dialogTabIndex = 2;

    CTriggerSettings working;
    // True matters here as much as the values: settings that are already valid must not be
    // reported as adjusted.
    EXPECT_TRUE(ReadTriggerFields(LoadTriggerFields(source), working, false));
    EXPECT_EQ(working.startFrame.can_id_from, 0x100);
    EXPECT_TRUE(working.startFrame.can_id_from_hex);
    EXPECT_EQ(working.startFrame.can_len, 0);
    EXPECT_EQ(working.startFrame.can_mask[3], 0xF0);
    EXPECT_EQ(working.startFrame.can_mask[0], 0xFF);  // empty mask and differ fields
    EXPECT_EQ(working.output.splitdur_value, 3723);
    EXPECT_TRUE(working.end_vyev);
    EXPECT_EQ(working.dialogTabIndex, 2);
    // Comparing the whole output record also covers members that the test never set, so their
    // defaults have to survive the trip as well.
    EXPECT_EQ(working.output, source.output);
}

TEST(TriggerFields, UnattendedConfirmationReasons)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*set)(CTriggerSettings&);
        bool loggingOnly;
        bool accepted;
        std::string error;
    };
    // A path that ends in a separator and a blank, as in "/tmp/ ", is refused with the same reason
    // as an empty file name.
    const Case cases[] = {
        {"log to a file", [](CTriggerSettings& s) { s.output.output_check = true, s.output.filename = "a.qrmlog"; },
         true, true, ""},
        {"no file name", [](CTriggerSettings& s) { s.output.output_check = true; }, true, false, kReasonFileNameEmpty},
        {"a folder as file name",
         [](CTriggerSettings& s) { s.output.output_check = true, s.output.filename = "/tmp/ "; }, true, false,
         kReasonFileNameEmpty},
        {"too small a split",
         [](CTriggerSettings& s) {
             // The size 3 is below the limit of 50 and its check box is off. Without a user to see
             // the correction, it is refused instead of being raised.
             s.output.output_check = true, s.output.filename = "a", s.output.splitsize_value = 3;
         },
         true, false, kReasonAdjusted},
        {"an empty trigger set", [](CTriggerSettings&) {}, false, false,
         "The set of trigger conditions is empty.\n\nCheck some of:\n\nStart trigger:\tCAN Frame\n"
         "End trigger:\tCombinable trigger conditions...\nOutput:       \tLog to file\n"},
        {"logging only with nothing else", [](CTriggerSettings&) {}, true, true, ""},
        {"preceding frames in the static view",
         [](CTriggerSettings& s) { s.staticViewMode = true, s.preceding_check = true, s.preceding_value = 5; }, false,
         false, "Not allowed in \"Static View\" mode:\n\nStart trigger:\tFrames preceding trigger\n"},
    };
    for (const Case& c : cases) {
        CTriggerSettings source;
        c.set(source);
        CTriggerSettings result;
        const UnattendedOutcome outcome = ConfirmTriggerLoggingUnattended(source, c.loggingOnly, false, result);
        EXPECT_EQ(outcome.accepted, c.accepted) << c.what;
        EXPECT_EQ(outcome.error, c.error) << c.what;
        // The flag is expected for logging only, and not after an adjusted value or an empty file
        // name.
        EXPECT_EQ(result.instantLogging,
                  c.loggingOnly && outcome.error != kReasonAdjusted && outcome.error != kReasonFileNameEmpty)
            << c.what;
    }
}

}  // namespace
}  // namespace dialogs
