// Texts of bit-rate words, interface features, controllers, results, error
// events and frame-list cells, as tables of cases.
#include <gtest/gtest.h>

#include "processing/bitrate_texts.h"
#include "processing/cell_detail_text.h"
#include "processing/error_event_texts.h"
#include "processing/frame_texts.h"
#include "processing/interface_texts.h"
#include "processing/text_helpers.h"

namespace processing {
namespace {

TEST(BitrateTextsTest, WordsInTheirShortAndLongForms)
{
    struct Case {
        std::uint32_t word;
        const char* setting;
        const char* text;
        const char* shortText;
        double kbit;
    };
    // Each word is given with its setting text, long text, short text and rate. Words that name no
    // rate, such as automatic or BTR, give 0 kbit/s. An index outside the table is shown in hex:
    // 40 becomes "[$28]".
    const Case cases[] = {
        {0xFFFFFFFF, "undef.", "UDEF", "UDEF", 0},
        {0x7FFFFFFF, "N/A", "N/A", "N/A", 0},
        {0x00FFFFFE, "AUTO", "Auto bitrate", "AUTO", 0},
        {0x40FFFFFE, "AUTO", "Auto bitrate", "AUTO", 0},
        {0x00FFFFFD, "CAN FD", "CAN FD", "CAN FD", 0},
        {0x40FFFFFD, "CAN FD", "CAN FD", "CAN FD", 0},
        {0x80001C00, "BTR:$1C00", "BTR $1C00(hex)", "1C00", 0},
        {0xC0001C00, "BTR:$1C00,LISTEN", "BTR $1C00(hex)", "1C00", 0},
        {0x20000000 + 10000, "NUM:10.0", "NUM 10.0", "10.0", 10.0},
        {0x40000002, "tab-ix:2,LISTEN", "500.0 kbit/s (Index 1073741826 Orvek)", "500.0", 500.0},
        {8, "tab-ix:8", "66.6 kbit/s (Index 8 Orvek)", "66.6", 66.666666},
        {14, "tab-ix:14", "800.0 kbit/s (Index 14 Orvek)", "800.0", 800.0},
        {15, "tab-ix:15", "1600.0 kbit/s (Index 15 Orvek)", "1600.0", 0},
        {40, "tab-ix:40", "[$28]", "[$28]", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(FormatBitrateSetting(c.word), c.setting);
        // Starts at -1, a value no case expects, so a call that leaves the rate unset fails also
        // where 0 is expected.
        double kbit = -1;
        EXPECT_EQ(FormatBitrateText(c.word, false, &kbit), c.text);
        EXPECT_DOUBLE_EQ(kbit, c.kbit);
        EXPECT_EQ(FormatBitrateText(c.word, true), c.shortText);
    }
    // The last argument asks for plain bit/s, where the case of 10000 above shows "10.0" in
    // kbit/s.
    EXPECT_EQ(FormatBitrateText(0x20000000 + 19200, false, nullptr, true), "NUM 19200");
    double kbit = 0;
    EXPECT_TRUE(GetIndexBitrateKbit(0x40000006, &kbit));
    EXPECT_DOUBLE_EQ(kbit, 125.0);
    // kbit still holds 125.0 from the call before, so the 0 proves that a failed look-up clears
    // the result.
    EXPECT_FALSE(GetIndexBitrateKbit(15, &kbit));
    EXPECT_EQ(kbit, 0);

    // Details a net did not give, or gave as not valid, give no rate; LIN
    // takes the status as valid.
    BitrateDetails read{};
    read.rate = 500000;
    read.rate_d = 2000000;
    BitrateDetails details{};
    // The status decides first: read holds usable rates, but with a failed status they are not
    // taken over and valid is set to -1.
    EXPECT_EQ(GetBitrateDetails(VYLAN_INVALID_HANDLE, read, &details), kNoBitrateDetails);
    EXPECT_EQ(details.valid, -1);
    EXPECT_EQ(FormatNetBitrate(VYLAN_INVALID_HANDLE, read, true), "");
    EXPECT_EQ(GetBitrateDetails(VYLAN_SUCCESS, read, &details), 500000u);
    EXPECT_EQ(FormatNetBitrate(VYLAN_SUCCESS, read, false), "500.0");
    // The third argument adds the data rate: 500000 and 2000000 become "500.0-2000.0".
    EXPECT_EQ(FormatNetBitrate(VYLAN_SUCCESS, read, true), "500.0-2000.0");
    // A valid of 1 marks the details as not valid, so the text is empty although the status is
    // success. The last argument, for LIN, passes over that mark.
    read.valid = 1;
    EXPECT_EQ(FormatNetBitrate(VYLAN_SUCCESS, read, false), "");
    EXPECT_EQ(FormatNetBitrate(VYLAN_SUCCESS, read, false, true), "500.0");
}

TEST(InterfaceTextsTest, NamesOfStatesTypesFeaturesAndResults)
{
    // Blanks are part of the result: each text starts with one, and the second also ends with one.
    EXPECT_EQ(FormatFeatureFlags(0x08188AE3, true, true), " Fc 2b Ts Sd Lo St Rf Df Fd LIN");
    EXPECT_EQ(FormatFeatureFlags(0x000A2220, true, false), " Ir (Rf) D ");
    EXPECT_EQ(FormatFeatureFlags(0x08000223, false, true, true), " (Ts) LIN");

    // A state without a name is shown as its number in hex, here "$01".
    const std::pair<std::uint8_t, const char*> states[] = {
        {0, "Ok"}, {64, "Warn"}, {128, "Error Passive"}, {192, "Bus Off"}, {1, "$01"}};
    for (const auto& [state, name] : states)
        EXPECT_EQ(BusStateName(state), name);

    // Numbers without a name fall back to hex, 99 to "$63" and 15 to "$0F".
    const std::pair<std::uint32_t, const char*> types[] = {{0, "SJA1000"},  {6, "Nuvicore"}, {14, "CAST"},
                                                           {15, "$0F"},     {16, "LIN"},     {17, "MCSAM"},
                                                           {0x10D, "MCAN"}, {99, "$63"}};
    for (const auto& [type, name] : types)
        EXPECT_EQ(ControllerTypeName(type), name);

    // The name must match in case, and text after it, such as a clock, is ignored. Anything not
    // recognised gives 0, which is also the number of SJA1000, so a caller cannot tell the two
    // apart.
    const std::pair<const char*, std::uint8_t> parsed[] = {
        {"MCSAM", 0}, {"NXP FLEXCAN rev 2", 10}, {"NUVICORE", 6}, {"MCAN,80.0 MHz", 13}, {"nuvicore", 0}, {"", 0}};
    for (const auto& [text, type] : parsed)
        EXPECT_EQ(ParseControllerType(text), type) << text;

    const std::pair<std::uint32_t, const char*> results[] = {{0, "SUCCESS"},
                                                             {21, "CAN_DEVICE_NOT_ACCESSIBLE/WRONG_STATE"},
                                                             {0xE0000001, "RX_TIMEOUT"},
                                                             {0xE0000082, "NETWORK_SOCKET_HOST_NOT_FOUND"},
                                                             {0xE0000003, "<unknown>"}};
    for (const auto& [code, name] : results)
        EXPECT_EQ(VylanResultName(code), name);

    // Starts at -1, so the 4 and the later 0 are both written by the call. An unknown state gets
    // index 0 along with its text.
    int index = -1;
    EXPECT_STREQ(ControllerStateName(192, &index), "OFF!");
    EXPECT_EQ(index, 4);
    EXPECT_STREQ(ControllerStateName(7, &index), "UNKNOWN!");
    EXPECT_EQ(index, 0);
}

TEST(ErrorEventTextsTest, SummaryAndDetailForControllersWithErrorCapture)
{
    // The capture byte 0xF8 is 11 1 11000 in bits: other type of error, direction Rx, segment CRC
    // delimiter. In the status 0x81 the top bit means bus-off and the lowest a full receive
    // buffer.
    const ErrorEventFields nuvicore{6, 0xF8, 0x81, 12, 255, 0x15};
    EXPECT_EQ(FormatErrorEventSummary(nuvicore),
              "ECC: Rx other  \"CRC del.\" ErC: R 12 T255 SR: 10000001 Nuvicore: 00010101 ");
    // Controller types 1 and 2 give no text at all, even with the register values filled in.
    EXPECT_EQ(FormatErrorEventSummary({1, 0xB9, 0x81, 12, 255, 0}), "");
    EXPECT_EQ(FormatErrorEventDetail({2, 0, 0, 0, 0, 0}), "");
    const std::string detail = FormatErrorEventDetail(nuvicore);
    // Comparing rfind from position 0 with 0 checks the start of the text only; the parts further
    // down are searched for one by one.
    EXPECT_EQ(detail.rfind("Error Code Capture Register:\n------------------------------\nDirection: Rx \n"
                           "Type code: other type of error\nSegment  : CRC delimiter\n\n",
                           0),
              0u);
    EXPECT_NE(detail.find("\nReveive  : 12\nTransmit : 255\n"), std::string::npos);
    EXPECT_NE(detail.find("\nBS  Bus        : bus-off\nES  Error      : ok\n"), std::string::npos);
    EXPECT_NE(detail.find("\nDOS Overrrun   : absent\nRBS RxBuffer   : full"), std::string::npos);
    EXPECT_NE(detail.find("\nNuvicore Transmit Status\n----------------------------\nTBS  Buffer     : free\n"
                          "TCS  Tx Complete: no success\nTS   Tx  Status : transmitting\nTXFE Fifo Empty : not empty\n"
                          "TXFF Fifo Full  : full"),
              std::string::npos);
    // The helpers split the same register byte: the low five bits are the segment, 0x20 the
    // direction and the top two bits the type.
    EXPECT_EQ(ErrorCaptureSegmentName(0x1F), "undocumented function");
    EXPECT_EQ(ErrorCaptureTypeName(0x80), "stuff error");
    EXPECT_EQ(ErrorCaptureDirectionName(0x20), "Rx ");
}

TEST(EventTextsTest, EventFramesAsTheListAndTheTextLogShowThem)
{
    struct Case {
        std::uint32_t id;
        std::uint32_t length;
        std::vector<std::uint8_t> data;
        bool lin;
        const char* text;  // null: none
    };
    // Numbers are stored low byte first. 00 4B 00 20 is 0x20000000 + 19200, and 40 4A is 19008,
    // which is 1.0 % below 19200. The bus load of 2^56 + 1 would lose its last digit in a double.
    // A controller event of 4 bytes is too short for a text, and an unknown event or a plain
    // identifier gives none.
    const Case cases[] = {
        {0x40000000, 6, {0, 0x80, 0, 0, 0, 4}, false, "CONTROLLER(PASSIVE!) LOST-FIFO(4)"},
        {0x40000000, 6, {0, 0x00, 0, 0, 0, 0}, false, "CONTROLLER(ok)"},
        {0x40000000, 4, {0, 0x00, 0, 0}, false, nullptr},
        {0x40000001, 4, {0xFD, 0xFF, 0xFF, 0x00}, false, "BITRATE(CAN FD)"},
        {0x40000001, 8, {0x00, 0x4B, 0x00, 0x20, 0x40, 0x4A, 0x00, 0x00}, true, "BITRATE(19200-1.0%)"},
        {0x40000002, 4, {0, 0x02, 1, 2}, false, "ECC: Tx bit    \"ID.28-21\" ErC: R  1 T  2 SR: 00000000 "},
        {0x40000003, 8, {1, 0, 0, 0, 0, 0, 0, 1}, false, "BUSLOAD bits(72057594037927937)"},
        {0x40000010, 8, {1, 2, 3}, false, nullptr},
        {0x00000003, 8, {1, 2, 3}, false, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared, so bytes that a case does not list are 0. The length is passed on its own and
        // not set in the frame.
        CapturedFrame frame{};
        frame.id = c.id;
        std::copy(c.data.begin(), c.data.end(), frame.data);
        const auto text = FormatEventText(frame, c.length, 0, c.lin);
        if (c.text)
            EXPECT_EQ(text.value_or("<none>"), c.text);
        else
            EXPECT_FALSE(text.has_value()) << *text;
    }
}

TEST(CellDetailTextTest, ToolTipsOfIdentifierAttributeMarkAndDataCells)
{
    CapturedFrame frame{};
    frame.id = kIdFlag29Bit | 0x12345;
    // The low four bits are the data length, here 2; the bits above are flags.
    frame.len = 0x20 | 2;
    frame.data[0] = 0xA5;
    EXPECT_EQ(FormatCellDetailText(5, 2, frame, {}).value(),
              "hex 00012345\ndez 74565\nbin 00000000.00000001.00100011.01000101");
    EXPECT_EQ(FormatCellDetailText(8, 2, frame, {}).value(), "hex A5\ndez 165\nbin 1010.0101");
    // Data cells start at column 8, so column 10 is the third byte, past the length of 2. Setting
    // the first option in the next line shows it all the same.
    EXPECT_FALSE(FormatCellDetailText(10, 2, frame, {}).has_value());
    EXPECT_TRUE(FormatCellDetailText(10, 2, frame, {true, false, false}).has_value());
    EXPECT_EQ(FormatCellDetailText(1, 2, frame, {}).value(), "S start trigger");
    EXPECT_EQ(FormatCellDetailText(6, kTimeFd | kTimeFdNoBitrateSwitch | 12, frame, {false, true, false}).value(),
              "L: 29-bit CAN identifier\nF: flexible data rate message (CAN FD)\n   -B without bitrate switch\n\n"
              "-> Enable the CAN FD plugin to view the full message.");
    // Without the 29-bit flag the identifier is shown shorter, with three hex digits and 16 bits.
    // Flag 0x10 makes the frame a remote request.
    frame.id = 0x7F;
    frame.len = 0x10 | 8;
    EXPECT_EQ(FormatCellDetailText(5, 0, frame, {}).value(), "hex 07F\ndez 127\nbin 00000000.01111111");
    EXPECT_EQ(FormatCellDetailText(6, 0, frame, {}).value(), "R: remote transmission request (RTR)");
    EXPECT_EQ(FormatCellDetailText(6, 0, frame, {false, false, true}).value(),
              "R: remote transmission request (RTR)\nH: Controller (master) transmit frame header");
    // Column 2 has no detail, so the caller gets no value rather than an empty text.
    EXPECT_FALSE(FormatCellDetailText(2, 0, frame, {}).has_value());
}

TEST(TextHelpersTest, IdentifierEditsPathsDigitGroupsAndWildcards)
{
    // 0 means accepted, 255 refused. The highest identifiers are 0x7FF, 0x1FFFFFFF with 29 bits
    // and 63 for LIN. An empty text and a bare "0x" are accepted.
    const std::tuple<const char*, bool, bool, int> ids[] = {
        {"0x", false, false, 0},          {"", false, false, 0},
        {"0x7FF", false, false, 0},       {"0x800", false, false, 255},
        {"2047", false, false, 0},        {"63", false, true, 0},
        {"64", false, true, 255},         {"12ab", false, false, 255},
        {"-1", false, false, 255},        {"0x1FFFFFFF", true, false, 0},
        {"0x20000000", true, false, 255}, {"017", false, true, 0}};
    for (const auto& [text, ext29, lin, result] : ids)
        EXPECT_EQ(ValidateIdText(text, ext29, lin), result) << text;

    std::string folder, name, extension;
    // The folder keeps its last slash and the extension its dot, so the three parts joined give
    // the path again. The dot in "run.1" belongs to the folder and does not start an extension.
    SplitPath("/logs/run.1/trace.qrmlog", &folder, &name, &extension);
    EXPECT_EQ(folder + "|" + name + "|" + extension, "/logs/run.1/|trace|.qrmlog");
    SplitPath("noext", &folder, &name, &extension);
    EXPECT_EQ(folder + "|" + name + "|" + extension, "|noext|");
    EXPECT_EQ(GetFolderOfPath("/a/b/c.txt"), "/a/b/");

    EXPECT_EQ(InsertDigitGroupBlanks("123", 0), "123");
    EXPECT_EQ(InsertDigitGroupBlanks("1234", 0), "1 234");
    EXPECT_EQ(InsertDigitGroupBlanks("1234567", 0), "1 234 567");
    // The second argument is the number of characters at the end that are not digits of the
    // number, here the 3 of " /s". Groups are counted from the right of what remains.
    EXPECT_EQ(InsertDigitGroupBlanks("1234567 /s", 3), "1 234 567 /s");

    // "*" may stand for nothing, "?" takes exactly one character, and case matters. The pattern
    // has to cover the whole text, so "a*b" does not match "ab_".
    const std::tuple<const char*, const char*, bool> patterns[] = {
        {"*.qrmlog", "a.qrmlog", true}, {"a?c", "abc", true}, {"a?c", "ac", false},
        {"abc*", "abc", true},          {"*", "", true},      {"A*", "abc", false},
        {"a*b*c", "axxbyyc", true},     {"a*b", "ab_", false}};
    for (const auto& [pattern, text, match] : patterns)
        EXPECT_EQ(MatchWildcard(pattern, text), match) << pattern << " " << text;
}

}  // namespace
}  // namespace processing
