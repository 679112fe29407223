// The unit under control through a stand-in VYLAN library that records
// each configuration record as it crosses the boundary.

#include "engine_fixture.h"

#include "faultor/control_ids.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace faultor;

// Bits given as a string, bit 0 first.
void setBits(uint8_t* bytes, const char* bits)
{
    // Bits are numbered from the lowest bit of byte 0 upwards, so "1" gives 0x01. Characters other
    // than 1 clear their bit, and the string's end sets the count.
    for (unsigned n = 0; bits[n]; ++n)
        setBitOf(bytes, n, bits[n] == '1');
}

// Starts from zeros, so a field that a test does not set is expected to be sent as zero. Unit 1 is
// what the stub hands out when the tool creates its unit.
EIU_CONFIG expectedBase()
{
    EIU_CONFIG config{};
    config.unit = 1;
    return config;
}

// Comparing raw bytes also catches a change in a field that no test names. EXPECT lets the loop go
// on, so the failure lists every differing offset, which shows which field is wrong.
void expectSameRecord(const EIU_CONFIG& actual, const EIU_CONFIG& expected)
{
    const auto* a = reinterpret_cast<const uint8_t*>(&actual);
    const auto* e = reinterpret_cast<const uint8_t*>(&expected);
    for (size_t i = 0; i < sizeof(EIU_CONFIG); ++i)
        EXPECT_EQ(int(a[i]), int(e[i])) << "byte " << i;
}

// Three built-in examples are chosen, configured and compared with records written out by hand or
// laid out by the library. Each gets its own engine, so nothing carries over. The handle is opened
// after the example is chosen because choosing it would close the handle again.
TEST(UnitControl, ExamplesSendTheirRecords)
{
    // "Bit Error in DLC (every frame)": one recessive trigger bit, six
    // dominant TX bits, field position DLC, repeated.
    {
        EngineOnStub tool;
        tool.control(id::Presets, 11);  // closes an open unit first
        tool.open();
        tool.press(id::Configure);
        ASSERT_EQ(tool.stub->configures, 1);
        EIU_CONFIG expected = expectedBase();
        expected.mode_trigger = TVX_TRIGGER_FIELD_POSITION;
        expected.mode_repeat = TVX_REPEAT;
        expected.trigger_ecc = 0x0B;
        // Only the count is set: dominant bits are zeros, so the TX pattern itself stays as
        // initialised.
        expected.tx_bit_count = 6;
        setBits(expected.trigger_pattern, "1");
        setBits(expected.trigger_compare_mask, "1");
        expectSameRecord(tool.stub->lastConfig, expected);
        EXPECT_EQ(tool.engine->control(id::EccText).text, "0x0B");
    }
    // "Bit Error in DLC (ID 0x42)": the stuffed identifier field of 0x42
    // (a stuff bit after four zeros), newest bit first; action delay 3.
    {
        EngineOnStub tool;
        tool.control(id::Presets, 12);  // closes an open unit first
        tool.open();
        // Bit 0 is the start of frame and is left out. Bits 1 to 12 are the eleven identifier bits
        // plus one stuff bit.
        EXPECT_EQ(tool.engine->pattern(id::kTriggerBase).first, 1u);
        EXPECT_EQ(tool.engine->pattern(id::kTriggerBase).last, 12u);
        tool.press(id::Configure);
        EIU_CONFIG expected = expectedBase();
        expected.mode_trigger = TVX_TRIGGER_MATCH;
        expected.mode_triggeraction_delay = TVX_TRIGGERDELAY_BITTIMES;
        expected.triggeraction_delay = 3;
        expected.mode_repeat = TVX_REPEAT;
        expected.tx_bit_count = 6;
        // On the bus, bits 1 to 12 read 0000 1 1 0000 1 0, where the first 1 is the stuff bit.
        // Read backwards from bit 12 this is 0 1 0000 1 1 0000, the string given here.
        setBits(expected.trigger_pattern, "010000110000");  // positions 12 down to 1
        setBits(expected.trigger_compare_mask, "111111111111");
        expectSameRecord(tool.stub->lastConfig, expected);
    }
    // "Babbling Idiot (ID 0x42)": the whole TX frame, arbitration mode.
    {
        EngineOnStub tool;
        tool.control(id::Presets, 10);  // closes an open unit first
        tool.open();
        tool.press(id::Configure);
        const EIU_CONFIG& sent = tool.stub->lastConfig;
        EXPECT_EQ(sent.mode_trigger, TVX_TRIGGER_ARBITRATION);
        EXPECT_EQ(sent.mode_repeat, TVX_REPEAT);
        EXPECT_EQ(sent.mode_triggerarm_delay, TVX_TRIGGERDELAY_NONE);
        CMSG frame{};
        frame.id = 0x42;
        frame.len = 8;
        const uint8_t data[8] = {0xDE, 0xAD, 0xBE, 0xEF, 0xBA, 0xDD, 0xEA, 0x15};
        std::memcpy(frame.data, data, 8);
        FrameLayout layout{};
        // The expectation is laid out by the real library, to which the stub passes this call, so
        // no frame bits need to be written out here.
        ASSERT_EQ(tool.binding->BindCanFormatFrame(&frame, &layout, 0), VYLAN_SUCCESS);
        EXPECT_EQ(sent.tx_bit_count, layout.bit_count);
        // Compares the full array, so anything sent behind the frame's last bit would show as
        // well.
        EXPECT_EQ(std::memcmp(sent.tx_pattern, layout.bits, sizeof sent.tx_pattern), 0);
    }
}

TEST(UnitControl, DestuffedWindowLeavesOutTheFramesStuffBits)
{
    EngineOnStub tool;
    tool.open();
    tool.text(id::kTriggerBase + id::kFrameId, QStringLiteral("42"));
    tool.press(id::kTriggerBase + id::kGenerate);
    const PatternRecord& trigger = tool.engine->pattern(id::kTriggerBase);
    // The rest of the test counts on bit 5 being the stuff bit, so it ends here if the layout
    // differs.
    ASSERT_TRUE(trigger.stuffBit(5)) << "the library stuffs after SOF and four zeros";
    tool.control(id::kTriggerBase + id::kLast, 10);
    tool.control(id::kTriggerBase + id::kFirst, 3);
    tool.control(id::ModeBitpattern, 1);
    // Switches to the destuffed comparison, for which stuff bits must be taken out of the window.
    tool.control(id::TriggerOption, 1);
    tool.press(id::Configure);
    const EIU_CONFIG& sent = tool.stub->lastConfig;
    EXPECT_EQ(sent.mode_trigger_option, 1);
    // Positions 10, 9, 8, 7, 6, 4, 3 (5 is the stuff bit).
    EXPECT_EQ(sent.trigger_pattern[0], 0x10);
    // Bits 3 to 10 are eight positions; without the stuff bit seven remain, which fill mask bits 0
    // to 6. Of these only position 6 is recessive. It is fifth in the order from 10 down, so the
    // pattern above is bit 4, 0x10.
    EXPECT_EQ(sent.trigger_compare_mask[0], 0x7F);
    EXPECT_EQ(sent.trigger_compare_mask[1], 0x00);

    tool.control(id::Presets, 3);  // "Mask All": nothing compared
    tool.press(id::Configure);
    // The reference points into the stub's record, so it shows the second configuration without
    // being fetched again. The handle has stayed open for it.
    EXPECT_EQ(sent.trigger_compare_mask[0], 0x00);
}

// Follows one handle from the net list through opening to closing, and checks that the stub's
// answers reach the right status fields.
TEST(UnitControl, OpenShowsTheUnitAndTheUsableExternalUnits)
{
    EngineOnStub tool;
    EXPECT_EQ(tool.engine->control(id::Nets).items.value(0), "Net 5: STUB BOARD (BC343000)");
    tool.open();
    EXPECT_TRUE(tool.engine->control(id::External0).enabled);
    // Of the two units in total, number 1 is the tool's own, so only unit 0 is left as an external
    // one.
    for (const int other : {id::External0 + 1, id::External0 + 2, id::External0 + 3})
        EXPECT_FALSE(tool.engine->control(other).enabled) << other;
    EXPECT_EQ(tool.engine->statusField(1), "5");
    EXPECT_EQ(tool.engine->statusField(3), "80MHz");
    EXPECT_EQ(tool.engine->statusField(7), "1");
    EXPECT_EQ(tool.engine->statusField(9), "1 / 2");
    EXPECT_EQ(tool.engine->statusField(14), "3");
    EXPECT_EQ(tool.engine->statusField(16), "24");
    EXPECT_EQ(tool.engine->control(id::Open).text, "Close");
    // The stars mark settings that have not been sent to the unit yet.
    EXPECT_EQ(tool.engine->control(id::Configure).text, "*Configure*");

    // The same button closes an open handle. The unit is stopped first even though it was never
    // started here.
    tool.open();  // closes
    EXPECT_EQ(tool.stub->stops, 1u);
    EXPECT_EQ(tool.stub->closes, 1u);
    EXPECT_EQ(tool.engine->statusField(kStatusTextField), "No handle opened");
    EXPECT_EQ(tool.engine->control(id::TimestampText).text, "Needs handle");
    EXPECT_EQ(tool.engine->lamp(), Lamp::Red);
}

TEST(UnitControl, WithoutNetsNothingOpens)
{
    EngineOnStub tool;
    // The fixture has already listed net 5; an empty table must take it away again and disable the
    // button.
    tool.engine->FillNetList(NetTable{});
    EXPECT_EQ(tool.engine->statusField(kStatusTextField), "NO CAN BUSSES FOUND!");
    EXPECT_FALSE(tool.engine->control(id::Open).enabled);
    // Presses the disabled button all the same: neither a configuration nor a close may reach the
    // stub.
    tool.open();
    EXPECT_EQ(tool.stub->configures + int(tool.stub->closes), 0);
    EXPECT_EQ(tool.engine->control(id::Open).text, "Open");
}

TEST(UnitControl, BitRateWordsOfTheTypedForms)
{
    struct Case {
        QString text;
        uint32_t word;
    };
    // A leading number picks a table entry or, in the form of the list's own text, 500.00kBit/s
    // picks entry 2. With n the rate itself follows, marked by 0x20000000; with b a hexadecimal
    // register value, marked by 0x80000000. "nonsense" begins with n and has no digits, so it is a
    // rate of 0 with the mark, while "zz" fits no form and gives 0.
    const Case cases[] = {
        {QStringLiteral("  500.00kBit/s"), 2},
        {QStringLiteral("n250000"), 0x20000000 | 250000},
        {QStringLiteral("nn1000"), 0x20000000 | 1000},
        {QStringLiteral("b1C"), 0x8000001C},
        {QStringLiteral("4"), 4},
        {QStringLiteral("nonsense"), 0x20000000},
        {QStringLiteral("zz"), 0},
    };
    for (const Case& item : cases) {
        EngineOnStub tool;
        // None of the cases expects this value, so it remains visible if opening sets no bit rate.
        tool.stub->baud = 0xDEAD;
        tool.text(id::Baudrate, item.text);
        tool.open();
        EXPECT_EQ(tool.stub->baud, item.word) << item.text.toStdString();
    }
    EngineOnStub untouched;
    untouched.stub->baud = 0xDEAD;
    untouched.open();
    EXPECT_EQ(untouched.stub->baud, 0xDEADu) << "\"Don't touch\" sets nothing";
}

// A time with a plus sign counts from the moment of Start, not from Configure. Start therefore has
// to read the clock, add the offset and send the configuration again before it starts the unit.
TEST(UnitControl, RelativeTimestampsAreTimedAtStart)
{
    EngineOnStub tool;
    tool.open();
    tool.control(id::ModeTimestamp, 1);
    tool.control(id::FromStart, 0);
    tool.text(id::TimestampText, QStringLiteral("+250ms"));
    tool.press(id::Configure);
    // The clock is changed after Configure, so only a time worked out at Start can contain the
    // 5000. At 80 MHz, 250 ms are 20000000 ticks.
    tool.stub->timestamp = 5000;
    tool.press(id::Start);
    EXPECT_EQ(tool.stub->lastConfig.timestamp_send, 5000u + 20000000u);
    EXPECT_EQ(tool.stub->lastIoctl, TVX_START);
    EXPECT_EQ(tool.engine->control(id::Start).text, "Stop");
    EXPECT_TRUE(tool.engine->control(id::Trigger).enabled);

    struct Case {
        const char* text;
        uint64_t ticks;
    };
    // 3 us at 80 ticks each are 240, and 2 s are 160000000. A second plus sign makes no
    // difference, and a number without a unit, decimal or hexadecimal, is taken as ticks.
    for (const Case& item : {Case{"+3us", 240}, Case{"++2s", 160000000}, Case{"+0x10", 16}, Case{"+77", 77}}) {
        // Start has turned into Stop, so each case needs two presses. The new text takes effect
        // without Configure being pressed.
        tool.press(id::Start);  // stop
        tool.text(id::TimestampText, QLatin1String(item.text));
        tool.press(id::Start);
        EXPECT_EQ(tool.stub->lastConfig.timestamp_send, 5000u + item.ticks) << item.text;
    }

    // Manual: timestamp mode that only "Trigger" fires, never re-timed.
    tool.press(id::Start);
    tool.control(id::ModeManual, 1);
    tool.text(id::TimestampText, QStringLiteral("+8s"));
    tool.press(id::Configure);
    // Kept as a number to show that Start sends no further configuration in this mode, although
    // the text holds a relative time.
    const int configures = tool.stub->configures;
    tool.press(id::Start);
    EXPECT_EQ(tool.stub->configures, configures);
    EXPECT_EQ(tool.stub->lastConfig.timestamp_send, TVX_TIMESTAMP_NEVER);
    EXPECT_EQ(tool.stub->lastConfig.mode_trigger, TVX_TRIGGER_TIMESTAMP);
    tool.press(id::Trigger);
    EXPECT_EQ(tool.stub->lastIoctl, TVX_TRIGGER_NOW);
}

TEST(UnitControl, OffsetsAndTheEveryFourSecondsExample)
{
    EngineOnStub tool;
    // This example works out its time from the clock frequency, so it needs an open handle and
    // only shows a message without one.
    tool.control(id::Presets, 14);
    EXPECT_EQ(tool.dialogs.boxes.value(0), "Faultor: Please open a handle on a CAN net, first");
    tool.open();
    tool.control(id::Presets, 14);
    // Four seconds at 80 MHz are 320000000 ticks, which is 0x1312D000. The list of examples then
    // jumps back to entry 0.
    EXPECT_EQ(tool.engine->control(id::TimestampText).text, "+0x1312D000");
    EXPECT_EQ(tool.engine->control(id::Offset).value, 3);
    EXPECT_EQ(tool.engine->control(id::Presets).value, 0);
    tool.control(id::FromStart, 0);
    tool.control(id::Offset, 2);
    // Without From Start the text is an absolute time: the stub's clock of 1000 plus two seconds
    // of ticks, 160001000 or 0x9896BE8.
    EXPECT_EQ(tool.engine->control(id::TimestampText).text, "0x" + QString::number(1000 + 2 * 80000000, 16).toUpper());
    tool.control(id::FromStart, 1);
    // The same offset counted from Start needs no clock value, so it is written as a duration, and
    // the field is locked against typing.
    EXPECT_EQ(tool.engine->control(id::TimestampText).text, "+2s");
    EXPECT_FALSE(tool.engine->control(id::TimestampText).enabled);
}

TEST(UnitControl, WithoutAHandleRequestsAskForOne)
{
    EngineOnStub tool;
    // Each of the three requests must show its own message, and none may reach the library.
    for (const int button : {id::Configure, id::Trigger, id::Offset})
        tool.press(button);
    const QString box = QStringLiteral("Faultor: Open handle first...");
    EXPECT_EQ(tool.dialogs.boxes, (QStringList{box, box, box}));
    EXPECT_EQ(tool.stub->configures, 0);
}

// The stars may go only when the library has accepted the configuration, since they tell the user
// that unit and settings differ.
TEST(UnitControl, AFailedConfigureKeepsItsMark)
{
    EngineOnStub tool;
    tool.open();
    tool.stub->failIoctl[TVX_CONFIGURE] = VYLAN_INVALID_PARAMETER;
    tool.press(id::Configure);
    EXPECT_EQ(tool.engine->control(id::Configure).text, "*Configure*");
    EXPECT_EQ(tool.dialogs.boxes.value(0), "Faultor: canIoctl(TVX_CONFIGURE) error (ret = 0x00000057)\rSTUB_NAME");
    tool.stub->failIoctl[TVX_CONFIGURE] = 0;
    tool.press(id::Configure);
    EXPECT_EQ(tool.engine->control(id::Configure).text, "Configure");
    tool.engine->EiuPollStatus();
    // The configuration has been accepted, so the status text no longer says that the unit may
    // need one.
    EXPECT_EQ(tool.engine->statusField(kStatusTextField), "OFF (use Start)");
}

// The status is polled again and again, so a lasting fault would otherwise bring up a box each
// time. The first failure is shown, later ones are held back, and a poll that succeeds arms the
// message again, which makes two boxes in all.
TEST(UnitControl, AFailingPollIsReportedOnceUntilItSucceeds)
{
    EngineOnStub tool;
    tool.open();
    tool.stub->failIoctl[TVX_STATUS] = VYLAN_CONTR_OFF_BUS;
    for (int poll = 0; poll < 5; ++poll)
        tool.engine->EiuPollStatus();
    EXPECT_EQ(tool.dialogs.boxes.size(), 1);
    tool.stub->failIoctl[TVX_STATUS] = 0;
    tool.engine->EiuPollStatus();
    tool.stub->failIoctl[TVX_STATUS] = VYLAN_CONTR_OFF_BUS;
    tool.engine->EiuPollStatus();
    tool.engine->EiuPollStatus();
    EXPECT_EQ(tool.dialogs.boxes.size(), 2);
}

TEST(UnitControl, PollShowsStatesAndTakesEvents)
{
    EngineOnStub tool;
    tool.open();
    struct Case {
        uint8_t state;
        const char* text;
        Lamp lamp;
    };
    // State 0 comes last so that the unit is off again when the events are polled. A state without
    // a name is shown by its number.
    const Case cases[] = {{1, "WAIT_TRIGGER", Lamp::Green},
                          {2, "SENDING", Lamp::Yellow},
                          {3, "FINISHED (use Stop)", Lamp::Blue},
                          {0x2A, "Unknown (0x2A)", Lamp::Red},
                          {0, "OFF (use Start, may need reconfiguration)", Lamp::Grey}};
    for (const Case& item : cases) {
        tool.stub->status.state = item.state;
        tool.stub->status.repeat_counter = 7;
        tool.engine->EiuPollStatus();
        EXPECT_EQ(tool.engine->statusField(kStatusTextField), item.text);
        EXPECT_EQ(tool.engine->lamp(), item.lamp);
        EXPECT_EQ(tool.engine->statusField(11), "7");
    }
    tool.stub->events[0] = CMSG_T{VYLAN_EV_CAN_ERROR_EXT, 5, 0, {}, {0x40, 0x0B, 1, 8, 0}, 0x100};
    tool.stub->events[1] = CMSG_T{0x123, 0, 0, {}, {}, 0x200};
    tool.stub->eventCount = 2;
    tool.stub->baud = VYLAN_BAUD_AUTO;
    tool.stub->events[2] = CMSG_T{VYLAN_EV_BAUD_CHANGE, 8, 0, {}, {}, 0x300};
    tool.stub->eventCount = 3;
    // One poll takes all three records. The error event makes the only line, with its time 0x100
    // in hexadecimal; the plain frame 0x123 makes none. The bit rate event carries no data and
    // leads to Detecting, as the stub's rate is set to automatic.
    tool.engine->EiuPollStatus();
    EXPECT_EQ(tool.engine->eventLines(),
              QStringList{"#0  EVX 0000000000000100  S: 0x40  TXS: 0x00  ECC: 0x0B  REC: 1  TEC: 8"});
    EXPECT_EQ(tool.engine->statusField(5), "Detecting");
}

TEST(UnitControl, TheTimeFormatRebuildsTheStoredLines)
{
    EngineOnStub tool;
    // No handle is open here, so the frequency that turns ticks into microseconds is given
    // directly.
    tool.engine->setFrequency(80000000);
    tool.engine->takeEventRecord(CMSG_T{VYLAN_EV_CAN_ERROR, 6, 0, {}, {0, 0x80}, 1000});
    tool.engine->takeEventRecord(CMSG_T{VYLAN_EV_CAN_ERROR, 6, 0, {}, {0, 0x00}, 9000});
    EXPECT_EQ(tool.engine->eventLines(),
              (QStringList{"#0  EV  00000000000003E8  Err. Pass.  ", "#1  EV  0000000000002328  Bus Ok....  "}));
    tool.engine->MenuDispatch(menu::RelativeMicroseconds);
    // The first line has no earlier event to count from and stays blank. The second is 9000 - 1000
    // = 8000 ticks later, 100 us at 80 MHz. No new event arrives in between, so the lines must
    // come from the stored records.
    EXPECT_EQ(tool.engine->eventLines(),
              (QStringList{"#0  EV           Err. Pass.  ", "#1  EV  100.0us  Bus Ok....  "}));
    tool.engine->MenuDispatch(menu::ShowName);
    tool.engine->MenuDispatch(menu::ShowOverrun);
    // Switching the name off removes the EV column, and switching the overrun on adds the two
    // counters at the end.
    EXPECT_EQ(tool.engine->eventLines().value(1), "#1  100.0us  Bus Ok....  CO: 0  FO: 0");
}

TEST(UnitControl, QuittingStopsTheUnitAndClosesTheHandle)
{
    EngineOnStub tool;
    tool.open();
    tool.press(id::Start);
    // Answers a question on the way out with No; quitting must still go ahead, stop the running
    // unit and close the handle.
    tool.dialogs.boxAnswers = {win::IDNO};
    ASSERT_TRUE(tool.engine->QuitPrompt());
    EXPECT_EQ(tool.stub->stops, 1u);
    EXPECT_EQ(tool.stub->closes, 1u);
    EXPECT_FALSE(tool.engine->running());
}

}  // namespace
