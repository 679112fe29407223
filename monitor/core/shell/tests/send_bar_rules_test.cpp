// The send bar's typing rules and the frame it builds, without a window.
#include "shell/send_bar_rules.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace sendbar;

// Each row runs one text through both filters, and what comes back is a prefix that still fits the
// field. Without 29-bit identifiers the limit is 0x7FF: "800" reads as 0x800, so the last digit
// goes and "80" stays, just as decimal "2048" shrinks to "204".
TEST(SendBarRules, FieldsKeepOnlyWhatTheirRulesAllow)
{
    struct Case {
        const char* typed;
        bool decimal;
        bool is29;
        const char* identifier;  // what the ID field keeps
        const char* range;  // what "Fro&m:"/"T&o:" keep
    };
    const Case cases[] = {
        {"7FF", false, false, "7FF", "7FF"},
        {"800", false, false, "80", "80"},
        {"800", false, true, "800", "800"},
        {"7g", false, false, "7", "7"},
        {"2047", true, false, "2047", "2047"},
        {"2048", true, false, "204", "204"},
        {"7F", true, false, "7", "7"},
        {"1FFFFFFF", false, true, "1FFFFFFF", "1FFFFFFF"},
        {"20000000", false, true, "2000000", "2000000"},
        {"000000001", false, true, "00000000", "00000000"},  // 9 hexadecimal characters
        {"536870911", true, true, "536870911", "536870911"},
        {"", false, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(FilterIdentifier(c.typed, c.decimal, c.is29), c.identifier);
        EXPECT_EQ(FilterRangeField(c.typed, c.decimal, c.is29), c.range);
    }
    // The digit that fits survives a bad one after it: "aG" keeps its "a", in the case it was
    // typed.
    EXPECT_EQ(FilterDataByte("G"), "");
    EXPECT_EQ(FilterDataByte("aG"), "a");
    EXPECT_EQ(FilterDataByte("aF"), "aF");
    // Only the first line, at most 15 characters, is looked at.
    EXPECT_EQ(FilterDataByte("12\r\nG"), "12");
}

TEST(SendBarRules, TypedBytesRaiseTheLengthToCoverThem)
{
    // The first argument is the byte's index from 0, so the length that covers it is index + 1:
    // byte 4 with length "3" gives "5". An empty length counts as too short. False means the
    // length already reaches the byte, as "3" does for byte 2.
    std::string length;
    EXPECT_TRUE(LengthToCover(0, "", length));
    EXPECT_EQ(length, "1");
    EXPECT_TRUE(LengthToCover(4, "3", length));
    EXPECT_EQ(length, "5");
    EXPECT_FALSE(LengthToCover(1, "8", length));
    EXPECT_FALSE(LengthToCover(2, "3", length));
}

TEST(SendBarRules, BuildsTheFrameOfTheFields)
{
    Fields fields;
    fields.id = "123";
    fields.length = "3";
    // The blank third byte becomes 0, and "77" sits at index 3, past the length of 3, so it must
    // not reach the frame.
    fields.data = {"1", "ab", "", "77"};
    Frame frame = BuildFrame(fields, false, false);
    EXPECT_EQ(frame.msg.id, 0x123u);
    EXPECT_EQ(frame.msg.len, 3);
    const std::uint8_t data[8] = {0x01, 0xAB, 0x00, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(frame.msg.data, data, 8), 0);  // bytes beyond the length stay 0
    EXPECT_FALSE(frame.event);

    // A length of 12 is held to 8 and the remote bit 0x10 is added, which gives 0x18. The 29-bit
    // flag 0x20000000 on top of 0x1FFFFFFF gives 0x3FFFFFFF.
    fields.length = "12";
    fields.rtr = true;
    fields.is29 = true;
    fields.id = "1FFFFFFF";
    frame = BuildFrame(fields, false, false);
    EXPECT_EQ(frame.msg.id, 0x3FFFFFFFu);
    EXPECT_EQ(frame.msg.len, 0x18);

    // "Evt" counts only with the custom-events option.
    fields.event = true;
    EXPECT_FALSE(BuildFrame(fields, false, false).event);
    frame = BuildFrame(fields, false, true);
    EXPECT_TRUE(frame.event);
    // The event flag 0x40000000 takes the place of the 29-bit flag although is29 is still set:
    // 0x40000000 + 0x1FFFFFFF.
    EXPECT_EQ(frame.msg.id, 0x5FFFFFFFu);

    Fields decimal;
    decimal.id = "2047";
    EXPECT_EQ(BuildFrame(decimal, true, false).msg.id, 2047u);
    EXPECT_EQ(BuildFrame(Fields{}, false, false).msg.id, 0u);
}

TEST(SendBarRules, ClearTakesTwoClicksForTheIdentifier)
{
    Fields fields;
    fields.id = "100";
    fields.length = "2";
    fields.data = {"11", "22"};
    fields.rtr = true;
    // The first call empties length and data but leaves identifier and RTR; a second call on what
    // remains empties those too.
    Clear(fields);
    EXPECT_EQ(fields.id, "100");
    EXPECT_EQ(fields.length, "");
    EXPECT_EQ(fields.data[1], "");
    EXPECT_TRUE(fields.rtr);
    Clear(fields);
    EXPECT_EQ(fields.id, "");
    EXPECT_FALSE(fields.rtr);
}

TEST(SendBarRules, RtrKeepsTheLengthAndGivesItsFirstCharacterBack)
{
    // An empty length is saved as one blank, so the saved text is never empty; restoring turns the
    // blank back into an empty field.
    EXPECT_EQ(SaveLengthForRtr(""), " ");
    EXPECT_EQ(SaveLengthForRtr("8"), "8");
    EXPECT_EQ(RestoreLengthAfterRtr("8"), "8");
    EXPECT_EQ(RestoreLengthAfterRtr(" "), "");
    // The flag tells the base the text is in now, not the one wanted: false reads "7ff" as
    // hexadecimal and returns decimal.
    EXPECT_EQ(ConvertIdentifierBase("7ff", false), "2047");
    EXPECT_EQ(ConvertIdentifierBase("2047", true), "7ff");
    EXPECT_EQ(ConvertIdentifierBase("", true), "");
}

// Holds 1 after fakeWrite and 2 after fakeSend. It is a global because the transmitter takes plain
// function pointers, which cannot carry state.
VYLAN_RESULT lastCall = 0;
CMSG lastFrame{};
VYLAN_RESULT fakeWrite(VYLAN_HANDLE, const CMSG* msg, int32_t* len, void*)
{
    lastCall = 1;
    lastFrame = *msg;
    return *len == 1 ? VYLAN_TX_TIMEOUT : VYLAN_INVALID_PARAMETER;
}
VYLAN_RESULT fakeSend(VYLAN_HANDLE, const CMSG* msg, int32_t* len)
{
    lastCall = 2;
    lastFrame = *msg;
    return *len == 1 ? VYLAN_TX_ERROR : VYLAN_INVALID_PARAMETER;
}

TEST(SendBarRules, SendsFramesWithWriteAndEventsWithSendAndReportsFailures)
{
    // A default transmitter has no handle, which must be noticed before its entry points are used.
    const Transmitter none;
    Frame frame;
    EXPECT_EQ(Send(frame, none).outcome, SendOutcome::NoTxHandle);
    EXPECT_EQ(FailureText(Send(frame, none)), "Internal Error: No Tx Handle");

    Transmitter tx{&fakeWrite, &fakeSend, 300, true, false};
    frame.msg.id = 0x12;
    SendResult result = Send(frame, tx);
    EXPECT_EQ(lastCall, 1);
    EXPECT_EQ(result.outcome, SendOutcome::FrameFailed);
    EXPECT_EQ(FailureText(result), "Send failed with error: $E0000002");

    frame.event = true;
    result = Send(frame, tx);
    EXPECT_EQ(lastCall, 2);
    EXPECT_EQ(FailureText(result), "Send event failed with error: $E0000004");

    frame.event = false;
    // In LIN mode plain frames take the send entry point as well; a call of fakeWrite would put
    // lastCall back to 1.
    tx.linMode = true;
    Send(frame, tx);
    EXPECT_EQ(lastCall, 2);
}

}  // namespace
