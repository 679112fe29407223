// Frame lines of send lists, saved frames and text logs read back.
#include <gtest/gtest.h>

#include "processing/saved_frame_line.h"
#include "processing/text_log.h"

namespace processing {
namespace {

// A line in the column order of the text log: number, mark, time, ms,
// delta or cycle, description, id dec, id hex, attributes, length, data.
std::string line(const std::string& mark, const std::string& ms, const std::string& delta,
                 const std::string& attributes, const std::string& id, const std::string& length,
                 const std::string& data)
{
    // The hex id is fixed at 0, so a correct id can only come from the decimal column. The spaces
    // around the description are there to be trimmed by the parser.
    return "  7\t" + mark + "\t12:00:01\t" + ms + "\t" + delta + "\t  My frame  \t" + id + "\t0\t" + attributes + "\t" +
           length + "\t" + data;
}

TEST(SavedFrameLineTest, LogLinesGiveFrameAndTimeRecord)
{
    bool isLog = true;
    int state = 0;
    CapturedFrame frame{};
    FrameTimeRecord time{};
    std::string description;
    const BaseDate day{2024, 2, 29};
    ASSERT_TRUE(ParseSavedFrameLine(
        line("S", "005.250", "3.500", "F", "171", "12", "00\t01\t02\t03\t04\t05\t06\t07\t08\t09\t0A\t0B\tText\t"),
        &isLog, &state, &frame, &time, nullptr, &description, &day, 3600));
    EXPECT_EQ(state, 1);
    EXPECT_EQ(description, "My frame");
    EXPECT_EQ(frame.id, 171u);
    // Twelve data bytes have length code 9, while the time flags keep the 12 itself. The 0x20 does
    // not follow from F: the F rows in the table below, with an empty mark, come back without it.
    EXPECT_EQ(frame.len, 0x20 | 9);
    EXPECT_EQ(frame.data[11], 0x0B);
    EXPECT_EQ(time.flags, kTimeHardware | kTimeFd | 12);
    EXPECT_EQ(time.milliseconds, 5);
    EXPECT_EQ(time.microseconds, 250);
    // A value with a fraction is stored in thousandths, 3.500 giving 3500; the plain 12 in the
    // table below stays 12.
    EXPECT_EQ(time.delta, 3500);
    EXPECT_EQ(time.frameNumber, 7u);
    std::tm tm{};
    // tm counts years from 1900 and months from 0, so this is 29 February 2024, 12:00:01 local
    // time. The parser must take its last argument, 3600, off that; tm_isdst -1 lets mktime work
    // out summer time.
    tm.tm_year = 124, tm.tm_mon = 1, tm.tm_mday = 29, tm.tm_hour = 12, tm.tm_sec = 1, tm.tm_isdst = -1;
    EXPECT_EQ(time.seconds, static_cast<std::int32_t>(std::mktime(&tm) - 3600));

    // Length code and byte count part ways here. With F, 70 is cut to 64 under code 15, and 13
    // stays 13 in the flags under code 10, which stands for 16 bytes. Without F, 20 gives code 15
    // but 8 bytes, and the remote frame keeps code 8 with no bytes.
    const std::tuple<std::string, std::string, std::uint32_t, std::uint8_t, std::uint16_t, std::int32_t> cases[] = {
        // attributes, length, id, len byte, time flags, delta
        {"LR", "8", 0x20000000 | 99, 0x10 | 8, 0, 12},
        {"E", "6", 0x40000000 | 99, 6, 6, 12},
        {"F-BP", "70", 99, 15, kTimeFd | kTimeFdNoBitrateSwitch | kTimeFdLastReservedFF | 64, 12},
        {"F", "13", 99, 10, kTimeFd | 13, 12},
        {"", "20", 99, 15, 8, 12},
    };
    for (const auto& [attributes, length, id, len, flags, delta] : cases) {
        SCOPED_TRACE(attributes);
        ASSERT_TRUE(
            ParseSavedFrameLine(line("", "17", "12", attributes, "99", length, "FF\tFF\tFF\tFF\tFF\tFF\tFF\tFF"),
                                &isLog, &state, &frame, &time, nullptr, nullptr, nullptr, 0));
        EXPECT_EQ(frame.id, id);
        EXPECT_EQ(frame.len, len);
        EXPECT_EQ(time.flags, flags);
        EXPECT_EQ(time.delta, delta);
        // No base date was passed, so the line's clock time gives no seconds.
        EXPECT_EQ(time.seconds, 0);
    }
}

TEST(SavedFrameLineTest, SendListLinesGiveTheirAttributes)
{
    bool isLog = false;
    int state = 0;
    SendAttributes attributes{};
    CapturedFrame frame{};
    // In a send list the delta column is the cycle, 250 here, and the letters of the mark column
    // set the batch and cyclic marks.
    ASSERT_TRUE(ParseSavedFrameLine(line("bc", "", "250", "Ld -c16LE", "1234", "2", "12\t34"), &isLog, &state, &frame,
                                    nullptr, &attributes, nullptr, nullptr, 0));
    EXPECT_EQ(state, 0);
    EXPECT_EQ(attributes.ext29, 1);
    EXPECT_EQ(attributes.dFlag, 1);
    EXPECT_EQ(attributes.batchMark, 1);
    EXPECT_EQ(attributes.cyclicMark, 1);
    EXPECT_EQ(attributes.cycle, 250u);
    EXPECT_EQ(attributes.counterMode, 2u);
    EXPECT_EQ(attributes.counterSet, 1);
    EXPECT_EQ(frame.len, 2);

    // "-c8" is mode 0 like no counter at all; counterSet tells them apart.
    for (const auto& [letters, set] : {std::pair{"-C8", 1}, std::pair{"L", 0}}) {
        ASSERT_TRUE(ParseSavedFrameLine(line("b", "", "0", letters, "1", "1", "00"), &isLog, &state, &frame, nullptr,
                                        &attributes, nullptr, nullptr, 0));
        EXPECT_EQ(attributes.counterMode, 0u) << letters;
        // The first pass leaves counterSet at 1 in the shared attributes, so the 0 for "L" shows
        // that the parser resets it.
        EXPECT_EQ(attributes.counterSet, set) << letters;
    }

    // Event lines only in logs; a log is told by its "[F1]" line.
    const std::string event = line("", "1", "1", "E", "0", "6", "00\t40\t00\t00\t00\t00");
    EXPECT_FALSE(ParseSavedFrameLine(event, &isLog, &state, &frame, nullptr, nullptr, nullptr, nullptr, 0));
    // The "[F1]" line is no frame and returns false, yet it sets isLog; that alone makes the same
    // event line acceptable afterwards.
    EXPECT_FALSE(
        ParseSavedFrameLine("[F1] Source:\tx.qrmlog", &isLog, &state, nullptr, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_TRUE(isLog);
    ASSERT_TRUE(ParseSavedFrameLine(event, &isLog, &state, &frame, nullptr, &attributes, nullptr, nullptr, 0));
    EXPECT_EQ(frame.id, 0x40000000u);
    // In a log the 1 in the delta column is not taken as a cycle, and the empty mark still gives
    // batchMark 1.
    EXPECT_EQ(attributes.batchMark, 1);
    EXPECT_EQ(attributes.cyclicMark, 0);
    EXPECT_EQ(attributes.cycle, 0u);

    // isLog is still true, so these fail by their form: empty, a title line, no frame number, an
    // overlong field without the other columns, and far too many tabs.
    const std::string rejected[] = {"", "[--] Frame_Number\tTrigger", "x\t\t\t\t\t\t\t\t\t\t",
                                    "1\t" + std::string(1000, 'a'), "1\t\t\t\t\t\t\t\t" + std::string(495, '\t')};
    for (const std::string& text : rejected)
        EXPECT_FALSE(ParseSavedFrameLine(text, &isLog, &state, &frame, nullptr, nullptr, nullptr, nullptr, 0))
            << text.substr(0, 30);
}

TEST(SavedFrameLineTest, CounterModeNames)
{
    // Modes 0 to 6 have names; 7, 8 and -1 lie outside and give an empty string, not null.
    const char* names[] = {"-c8", "-c16BE", "-c16LE", "-c32BE", "-c32LE", "-c64BE", "-c64LE", "", ""};
    for (int mode = 0; mode < 9; ++mode)
        EXPECT_STREQ(CounterModeName(mode), names[mode]);
    EXPECT_STREQ(CounterModeName(-1), "");
    std::uint8_t type = 99;
    EXPECT_TRUE(ParseControllerTypeLine("[SC] Controller:              \tFLEXCAN,40.0 MHz", &type));
    EXPECT_EQ(type, 10);
    // A line of another kind must leave the type found before untouched.
    EXPECT_FALSE(ParseControllerTypeLine("[SB] HW Time stamps:\tx", &type));
    EXPECT_EQ(type, 10);
}

}  // namespace
}  // namespace processing
