// Trigger settings: validation, arming, compiled frame conditions, texts and
// the profile sections.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "processing/trigger_settings.h"
#include "testsupport/test_folders.h"
#include "win/profile.h"

namespace processing {
namespace {

// Sets the public fields of CTriggerSettings directly, calls one step of its life and checks what
// that step derived. Validation decides whether the conditions make sense, arming turns them into
// run flags and compiled frame conditions, and rearming restores the start of a run. The profile
// tests write and read the sections of a scratch file, and further tests cover the display texts
// and control ids. The message here is expected in full wherever no effective condition is left.
const std::string kEmptySetMessage =
    "The set of trigger conditions is empty.\n\nCheck some of:\n\nStart trigger:\tCAN Frame\n"
    "End trigger:\tCombinable trigger conditions...\nOutput:       \tLog to file\n";

TEST(TriggerValidate, TextsAndOutcomes)
{
    // The setter is a plain function pointer, so the lambdas in the table cannot capture anything.
    // A valid case expects an empty message.
    struct Case {
        const char* what;
        void (*set)(CTriggerSettings&);
        bool valid;
        std::string message;
    };
    const Case cases[] = {
        {"nothing set", [](CTriggerSettings&) {}, false, kEmptySetMessage},
        {"log to file alone", [](CTriggerSettings& s) { s.output.output_check = true; }, true, ""},
        {"end after a time",
         [](CTriggerSettings& s) {
             s.time_check = true;
             s.time_value = 500;
         },
         true, ""},
        {"a zero count switches its check off",
         [](CTriggerSettings& s) {
             // A check with count 0 is treated as not set. As it was the only condition, the
             // settings count as empty and the message is the one for an empty set.
             s.number_check = true;
             s.number_value = 0;
         },
         false, kEmptySetMessage},
        {"instant logging", [](CTriggerSettings& s) { s.instantLogging = true; }, true, ""},
        {"static view",
         [](CTriggerSettings& s) {
             // Both forbidden conditions are reported in one message, the end trigger ahead of the
             // start trigger.
             s.staticViewMode = true;
             s.buffer_check = true;
             s.preceding_check = true;
             s.preceding_value = 10;
         },
         false,
         "Not allowed in \"Static View\" mode:\n\nEnd trigger:\tStop when display buffer full\n"
         "Start trigger:\tFrames preceding trigger\n"},
        {"static view, preceding frames only",
         [](CTriggerSettings& s) {
             // Logging to file would be valid alone, but it does not make up for a condition that
             // static view forbids.
             s.staticViewMode = true;
             s.preceding_check = true;
             s.preceding_value = 10;
             s.output.output_check = true;
         },
         false, "Not allowed in \"Static View\" mode:\n\nStart trigger:\tFrames preceding trigger\n"},
    };
    for (const Case& c : cases) {
        // Validation may switch checks off, so each case starts with new settings.
        CTriggerSettings settings;
        c.set(settings);
        std::string message;
        EXPECT_EQ(settings.Validate(&message), c.valid) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
    }
}

TEST(TriggerArm, DerivesTheRunFlags)
{
    CTriggerSettings s;
    s.triggerMode = true;
    s.output.output_check = true;
    s.number_check = true;
    // Arming copies this number into endFrameCounter, the working counter, and the setting itself
    // remains for the next run.
    s.number_value = 20;
    s.framestrail_check = true;
    s.framestrail_value = 0;  // switched off by arming
    s.startFrame.can_id_from = 0x100;
    std::string message;
    ASSERT_TRUE(s.Arm(&message));
    EXPECT_TRUE(s.hasEndConditions);
    EXPECT_FALSE(s.hasTrailing);
    EXPECT_FALSE(s.framestrail_check);
    EXPECT_EQ(s.endFrameCounter, 20);
    EXPECT_FALSE(s.waitingForStart);
    EXPECT_TRUE(s.endPhase);
    EXPECT_TRUE(s.loggingNow);  // no start condition: logging from the first frame
    EXPECT_EQ(s.startFrame.compiled.idFrom, 0x100);  // both conditions compiled

    // Arming again derives all run flags anew. With a start condition the trigger waits, so the
    // end phase and logging, both on after the first arming, are off.
    s.start_can_check = true;
    ASSERT_TRUE(s.Arm(&message));
    EXPECT_TRUE(s.waitingForStart);
    EXPECT_FALSE(s.endPhase);
    EXPECT_FALSE(s.loggingNow);

    // Puts the settings into the state after a finished run. Rearm has to bring back the waiting
    // state and refill the counter from number_value, 0 to 20.
    s.state = kTriggerEnded;
    s.endFrameCounter = 0;
    s.Rearm();
    EXPECT_EQ(s.state, kTriggerWaiting);
    EXPECT_EQ(s.endFrameCounter, 20);
    EXPECT_TRUE(s.waitingForStart);
}

TEST(TriggerFrameCondition, CompiledBoundsAndLengths)
{
    struct Case {
        const char* what;
        TriggerFrameCondition condition;
        std::int32_t from, to;
        bool exact;
        std::uint32_t length;
    };
    // A value of -1 leaves an identifier bound or the length open.
    auto condition = [](std::int32_t from, std::int32_t to, std::int32_t len, bool ext, bool rtr) {
        TriggerFrameCondition c;
        c.can_id_from = from;
        c.can_id_to = to;
        c.can_len = len;
        c.can_29Bit = ext;
        c.can_rtr = rtr;
        return c;
    };
    // Extended identifiers are compiled with 0x20000000 added, so 0x1000 becomes 0x20001000 and
    // the open range ends at 0x1FFFFFFF + 0x20000000 = 0x3FFFFFFF. An open upper bound takes the
    // lower one's value if that is set. In the 11-bit case 3000 is above 2047, so the lower bound
    // opens to 0 while 5 stays. A remote request compiles to length value 0x10, not to the 3
    // given.
    const Case cases[] = {
        {"from alone matches one identifier", condition(0x100, -1, -1, false, false), 0x100, 0x100, false, 0},
        {"open range, 11-bit", condition(-1, -1, -1, false, false), 0, 2047, false, 0},
        {"open range, 29-bit", condition(-1, -1, -1, true, false), 0x20000000, 0x3FFFFFFF, false, 0},
        {"11-bit value out of range is open", condition(3000, 5, 4, false, false), 0, 5, true, 4},
        {"reversed bounds", condition(0x300, 0x200, -1, false, false), 0x200, 0x300, false, 0},
        {"29-bit bounds", condition(0x1000, 0x2000, 8, true, false), 0x20001000, 0x20002000, true, 8},
        {"remote request", condition(7, 7, 3, false, true), 7, 7, true, 0x10},
    };
    // Taken by value because Compile writes into the condition, while the table is const.
    for (Case c : cases) {
        c.condition.Compile();
        EXPECT_EQ(c.condition.compiled.idFrom, c.from) << c.what;
        EXPECT_EQ(c.condition.compiled.idTo, c.to) << c.what;
        EXPECT_EQ(c.condition.compiled.exactLength, c.exact) << c.what;
        EXPECT_EQ(c.condition.compiled.lengthValue, c.length) << c.what;
    }
}

TEST(TriggerFrameCondition, CompiledDataMasks)
{
    TriggerFrameCondition c;
    c.can_len = 8;
    c.can_valid[2] = true;
    c.can_mask[2] = 0xFF;
    c.can_data[2] = 0x55;
    c.can_valid[5] = true;
    c.can_maskNE[5] = 0x0F;
    c.can_data[5] = 0x3C;
    c.can_mask[6] = 0xFF;  // byte not valid: ignored
    c.Compile();
    EXPECT_TRUE(c.compiled.exactLength);
    // The highest byte under test has index 5, so a frame needs at least 6 bytes. Byte 6 has a
    // mask but is not marked valid and does not raise this.
    EXPECT_EQ(c.compiled.minimumLength, 6);
    EXPECT_TRUE(c.compiled.maskActive);
    EXPECT_TRUE(c.compiled.maskNeActive);
    // Byte 5 is missing here because it has only a not-equal mask, which is compiled separately.
    EXPECT_EQ(c.compiled.mask, (std::array<std::uint8_t, 8>{0, 0, 0xFF, 0, 0, 0, 0, 0}));
    EXPECT_EQ(c.compiled.value, (std::array<std::uint8_t, 8>{0, 0, 0x55, 0, 0, 0, 0, 0}));
    // The stored value is already masked: 0x3C & 0x0F = 0x0C.
    EXPECT_EQ(c.compiled.neValue, (std::array<std::uint8_t, 8>{0, 0, 0, 0, 0, 0x0C, 0, 0}));

    // Byte 5 now lies behind the frame's end, so the not-equal test disappears. Byte 2 still
    // counts and sets the minimum to 3.
    c.can_len = 3;  // only the first three bytes count
    c.Compile();
    EXPECT_EQ(c.compiled.minimumLength, 3);
    EXPECT_FALSE(c.compiled.maskNeActive);

    // The bytes marked valid above are still set, so Compile must also clear what an earlier call
    // derived. The first pass has length 8 and is ruled out only by being a remote request, the
    // second only by its length 0.
    for (bool remote : {true, false}) {
        c.can_rtr = remote;
        c.can_len = remote ? 8 : 0;  // remote requests and empty frames carry no data to test
        c.Compile();
        EXPECT_FALSE(c.compiled.maskActive);
        EXPECT_FALSE(c.compiled.maskNeActive);
        EXPECT_EQ(c.compiled.minimumLength, 0);
    }
}

TEST(TriggerTexts, StateTextsSummariesAndControlIds)
{
    CTriggerSettings s;
    // Starts non-empty, so the check for state 0 shows that the text is cleared and not just left
    // alone.
    std::string text = "x";
    s.FormatStateText(0, text);
    EXPECT_EQ(text, "");
    s.FormatStateText(2, text);
    EXPECT_EQ(text, "TRIG:TRIGGERED");
    s.FormatStateText(4, text);
    EXPECT_EQ(text, "TRIG:ENDED");
    s.FormatStateText(5, text);
    EXPECT_EQ(text, "unknown");

    EXPECT_EQ(s.StartSummary(), "preceding:off,-1 can_frame:off vylan_ev:off");
    s.start_can_check = true;
    s.startFrame.can_id_from = 0x123;
    s.startFrame.can_len = 2;
    s.startFrame.can_valid[0] = true;
    s.startFrame.can_data[0] = 0xAB;
    s.startFrame.can_mask[0] = 0xF0;
    // The identifier is written in decimal, 0x123 as 291. A data byte not marked valid appears as
    // two dashes, and the details follow only once the frame condition is on.
    EXPECT_EQ(s.StartSummary(), "preceding:off,-1 can_frame:on vylan_ev:off id_from:291 to:-1 l:2 29b:off rtr:off "
                                " d:AB-------------- mM:F000000000000000 mD:0000000000000000");
    s.number_check = true;
    s.number_value = 10;
    EXPECT_EQ(s.EndSummary(), "frames:on,10 time_period:off,-1 stop_full:off end_w/o_start:off post_frames:off,-1 "
                              "post_time:off,-1 can_frame:off vylan_ev:off");

    // Control ids run upwards from the id of byte 0, so byte 3 is 1130 + 3.
    EXPECT_EQ(DataByteEditId(3), 1133);
    EXPECT_EQ(DataByteEditId(0), 1130);
    EXPECT_EQ(MaskByteEditId(7), 1145);
    // An index outside 0 to 7 gives the id of byte 0, here 1138; the -1 below does the same with
    // 1463.
    EXPECT_EQ(MaskByteEditId(8), 1138);
    EXPECT_EQ(MaskNeByteEditId(1), 1464);
    EXPECT_EQ(MaskNeByteEditId(-1), 1463);
}

TEST(TriggerOutput, CopiesOnlyTheOutputPart)
{
    CTriggerSettings source;
    source.output.output_check = true;
    source.output.filename = "/tmp/run";
    source.output.splitcirc_check = true;
    source.output.splitcirc_value = 4;
    // Set only in the source, to show that copying the output part leaves the other conditions of
    // the target alone.
    source.number_check = true;
    CTriggerSettings copy;
    copy.SetOutputSettings(source);
    EXPECT_EQ(copy.output, source.output);
    EXPECT_FALSE(copy.number_check);
    CTriggerSettings back;
    copy.GetOutputSettings(back);
    EXPECT_EQ(back.output, source.output);
}

// Each test has its own profile path. Only the path is made here, so a test that does not write
// the file reads a missing one.
class TriggerProfile : public ::testing::Test {
protected:
    std::string file_ = (orvek::test::makeScratchFolder("profile") / "profile.qrmini").string();
};

TEST_F(TriggerProfile, RoundTripOfEverySetting)
{
    CTriggerSettings s;
    s.autorestart_check = true;
    s.preceding_check = true;
    s.preceding_value = 100;
    s.start_can_check = true;
    s.startFrame.can_id_from = 0x1ABCDEF;
    s.startFrame.can_id_to = 0x1ABCDFF;
    s.startFrame.can_id_from_hex = true;
    s.startFrame.can_len = 5;
    s.startFrame.can_29Bit = true;
    s.startFrame.can_valid[7] = true;
    s.startFrame.can_data[7] = 0xEE;
    s.startFrame.can_mask[7] = 0x80;
    s.startFrame.can_maskNE[0] = 0x01;
    s.start_vyev = true;
    s.startEvent.vyev_cs = true;
    s.startEvent.vyev_cs_off = true;
    s.number_check = true;
    s.number_value = 1000;
    s.time_check = true;
    s.time_value = 2500;
    s.end_can_check = true;
    s.endFrame.can_rtr = true;
    s.endFrame.can_id_to_hex = true;
    s.end_vyev = true;
    s.endEvent.vyev_baud = true;
    s.endEvent.vyev_se = true;
    s.endEvent.vyev_se_stf = true;
    s.buffer_check = true;
    s.endwostart_check = true;
    s.framestrail_check = true;
    s.framestrail_value = 7;
    s.timetrail_check = true;
    s.timetrail_value = 300;
    // The values are assigned in the order in which the output fields are declared, so moving a
    // field there changes what this line sets.
    s.output = {true, true, true, true, true, "/data/logs/run 1", true, 5000, true, 100, true, 60, true, 4};
    // Reading a profile also derives the any flags from the chosen events. They are derived here
    // too, so that the original and the settings read back can be compared as a whole.
    s.startEvent.DeriveAny();
    s.endEvent.DeriveAny();
    s.WriteProfile(file_);

    // Reads into new settings, so a value that was not stored cannot pass by being left over.
    CTriggerSettings back;
    back.ReadProfile(file_);
    EXPECT_EQ(back.autorestart_check, s.autorestart_check);
    EXPECT_EQ(back.preceding_check, s.preceding_check);
    EXPECT_EQ(back.preceding_value, s.preceding_value);
    EXPECT_EQ(back.start_can_check, s.start_can_check);
    EXPECT_EQ(back.startFrame, s.startFrame);
    EXPECT_EQ(back.start_vyev, s.start_vyev);
    EXPECT_EQ(back.startEvent, s.startEvent);
    EXPECT_EQ(back.number_value, s.number_value);
    EXPECT_EQ(back.time_value, s.time_value);
    EXPECT_EQ(back.end_can_check, s.end_can_check);
    EXPECT_EQ(back.endFrame, s.endFrame);
    EXPECT_EQ(back.end_vyev, s.end_vyev);
    EXPECT_EQ(back.endEvent, s.endEvent);
    EXPECT_EQ(back.buffer_check, s.buffer_check);
    EXPECT_EQ(back.endwostart_check, s.endwostart_check);
    EXPECT_EQ(back.framestrail_value, s.framestrail_value);
    EXPECT_EQ(back.timetrail_check, s.timetrail_check);
    EXPECT_EQ(back.timetrail_value, s.timetrail_value);
    EXPECT_EQ(back.output, s.output);

    // The keys as other programs and older files know them.
    EXPECT_EQ(win::GetPrivateProfileString("Trig start", "can_29-Bit", "", file_), "1");
    // Byte keys count from 1, so can_data8 holds index 7, and 0xEE is stored in decimal as 238.
    EXPECT_EQ(win::GetPrivateProfileString("Trig start", "can_data8", "", file_), "238");
    EXPECT_EQ(win::GetPrivateProfileString("Trig start", "can_maskNE1", "", file_), "1");
    // Stored in decimal, although can_id_from_hex is set for this bound.
    EXPECT_EQ(win::GetPrivateProfileString("Trig start", "can_id_from", "", file_), "28036591");
    // The restart setting is kept in the end section, not in the start section.
    EXPECT_EQ(win::GetPrivateProfileString("Trig end", "autorestart_check", "", file_), "1");
    EXPECT_EQ(win::GetPrivateProfileString("Trig end", "vyev_se_stf", "", file_), "1");
    EXPECT_EQ(win::GetPrivateProfileString("Trig output", "splitsize_value", "", file_), "100");
    EXPECT_EQ(win::GetPrivateProfileString("Trig output", "filename", "", file_), "/data/logs/run 1");
}

TEST_F(TriggerProfile, MissingKeysGiveTheReaderDefaults)
{
    CTriggerSettings s;
    // These two values are the opposite of what reading must give, so the test fails if missing
    // keys leave old values in place.
    s.number_check = true;
    s.output.overwrite_check = false;
    s.ReadProfile(file_);  // no such file
    EXPECT_FALSE(s.number_check);
    EXPECT_EQ(s.number_value, -1);
    EXPECT_EQ(s.preceding_value, -1);
    EXPECT_EQ(s.startFrame.can_id_from, -1);
    EXPECT_FALSE(s.start_vyev);
    // With no event details stored, the any flags come out true even though the event check itself
    // is off.
    EXPECT_TRUE(s.startEvent.anyState);
    EXPECT_TRUE(s.startEvent.anySingleError);
    EXPECT_EQ(s.output.filename, "");
    EXPECT_EQ(s.output.splitcirc_value, -1);
    EXPECT_TRUE(s.output.overwrite_check);  // a loaded profile always overwrites
}

TEST_F(TriggerProfile, ReadingFollowsTheStoredTexts)
{
    // The start section chooses a single state, vyev_cs_ok, without its group vyev_cs. The end
    // section has both the group vyev_se and one error of it, so only the end event check stays
    // on.
    std::ofstream(file_) << "[Trig start]\r\ncan_check=1\r\ncan_id_from=0x7FF\r\nvyev=1\r\nvyev_cs_ok=1\r\n"
                            "[Trig end]\r\nvyev=1\r\nvyev_se=1\r\nvyev_se_bit=1\r\nnumber_check=yes\r\n"
                            "[Trig output]\r\nfilename="
                         << std::string(300, 'f') << "\r\n";
    CTriggerSettings s;
    s.ReadProfile(file_);
    EXPECT_TRUE(s.start_can_check);
    EXPECT_EQ(s.startFrame.can_id_from, 0x7FF);  // numbers are read as C's "%i"
    EXPECT_FALSE(s.start_vyev);  // no event group chosen: the event check is off
    // One state was picked, so not every state matches, even though the missing group has switched
    // the check off.
    EXPECT_FALSE(s.startEvent.anyState);
    EXPECT_TRUE(s.end_vyev);
    EXPECT_FALSE(s.endEvent.anySingleError);
    // No state is stored for the end event, so picking a single error leaves the state side open.
    EXPECT_TRUE(s.endEvent.anyState);
    EXPECT_FALSE(s.number_check);  // only "1" is true
    // Of the 300 characters stored, the first 254 at most are kept, so a longer file name comes
    // back cut without an error.
    EXPECT_EQ(s.output.filename.size(), 254u);
}

}  // namespace
}  // namespace processing
