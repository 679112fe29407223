// Project files read through the stand-in: what opens, what is refused, and
// every message byte for byte.

#include "bridge_fixture.h"

namespace {

// One object of eight data bytes and a signal over its first 16 bits. Net is decimal and Baud
// hexadecimal, so both notations are read.
constexpr const char* kSevenLines = "[CANConfig]\n"
                                    "Net=42\n"
                                    "Baud=0x2\n"
                                    "[CANObjects]\n"
                                    "0x100 8 1 2 3 4 5 6 7 8\n"
                                    "[CANSignals]\n"
                                    "speed 0x100 0 15\n";

TEST_F(BridgeTest, TheSevenLineFileOpensWithTheFilesNetAndBitRate)
{
    // No net or bit rate is passed here, so both come from the file; kNet must therefore equal the
    // file's 42.
    const auto opened = open(writeFile(kSevenLines));
    ASSERT_EQ(opened.result, VYLAN_SUCCESS);
    EXPECT_EQ(opened.slot, kNet);
    EXPECT_EQ(opened.net, kNet);
    EXPECT_EQ(opened.baud, 2u);
    EXPECT_EQ(opened.objects, 1);
    EXPECT_EQ(opened.signals, 1);
    EXPECT_GT(opened.frequency, 0u);
    EXPECT_EQ(messages(), "");

    uint64_t value = 0;
    // Error and time stamp start at values other than the expected 0, so the checks below show
    // that the poll really wrote them.
    int32_t error = -1;
    uint64_t timestamp = 1;
    EXPECT_EQ(bridge().CanSignalPoll(kNet, "speed", &value, &error, &timestamp), VYLAN_SUCCESS);
    // Bits 0 to 15 are the bytes 1 and 2 with the lower byte first: 0x01 + (0x02 << 8) = 0x0201.
    EXPECT_EQ(value, 0x0201u);
    EXPECT_EQ(error, 0);
    // The value is still the one from the file and no frame has been received, so the time stamp
    // is 0.
    EXPECT_EQ(timestamp, 0u);
    EXPECT_EQ(bridge().CanProjectClose(kNet), VYLAN_SUCCESS);
    // The first close frees the slot, and closing it again is refused.
    EXPECT_EQ(bridge().CanProjectClose(kNet), VYLAN_INVALID_PARAMETER);
}

TEST_F(BridgeTest, TheCallersNetAndBitRateWin)
{
    // The file asks for net 7 and bit rate 5, the call for kNet and 2. The file also shows that a
    // project without objects or signals opens.
    const auto opened = open(writeFile("[CANConfig]\nNet=7\nBaud=5\n"), kNet, 2);
    ASSERT_EQ(opened.result, VYLAN_SUCCESS);
    EXPECT_EQ(opened.slot, kNet);
    EXPECT_EQ(opened.baud, 2u);
    EXPECT_EQ(opened.objects, 0);
}

// One project file with the outcome it must have. The name becomes part of the test's name, so it
// must be unique and hold only letters, digits and underscores. The messages are the complete
// debug text, and an empty string demands silence.
struct FileCase {
    const char* name;
    std::string text;
    VYLAN_RESULT result;
    std::string messages;
};

class ProjectFileCases : public BridgeTest, public ::testing::WithParamInterface<FileCase> { };

TEST_P(ProjectFileCases, OpenOrRefuseWithItsMessages)
{
    const auto& file = GetParam();
    // Net and bit rate are passed in, so files that leave them out still open, and a Net line in
    // the file cannot move the project away from the slot checked below.
    const auto opened = open(writeFile(file.text), kNet, 2);
    EXPECT_EQ(opened.result, file.result);
    EXPECT_EQ(messages(), file.messages);
    // A refused open must leave nothing behind, even when objects and signals were read before the
    // bad line. A close that finds no project proves it.
    if (file.result != VYLAN_SUCCESS) {
        EXPECT_EQ(bridge().CanProjectClose(kNet), VYLAN_INVALID_PARAMETER);
    }
}

// One character over the limit of 255.
const std::string kLongLine(256, 'x');

INSTANTIATE_TEST_SUITE_P(
    Rules, ProjectFileCases,
    ::testing::Values(FileCase{"LowerCaseHeaders", "[canconfig]\n[canobjects]\n[cansignals]\n", 0, ""},
                      FileCase{"BlankAfterHeader", "[CANConfig] \n", 87, "Illegal section declaration!\n"},
                      FileCase{"CrLfHeader", "[CANConfig]\r\nNet=1\r\n", 87, "Illegal section declaration!\n"},
                      FileCase{"UnknownHeader", "[CANStuff]\n", 87, "Illegal section declaration!\n"},
                      FileCase{"LineBeforeAnySection", "# comment\nx\nNet=1\n", 87, "Section ILLEGAL\n"},
                      FileCase{"RepeatedConfig", "[CANConfig]\n[CANConfig]\n", 0,
                               "Multiple sections [CANConfig] found. Not recommended, values may be overriden!\n"},
                      FileCase{"RepeatedObjects", "[CANObjects]\n[CANObjects]\n", 87,
                               "No more than one section [CANObjects] allowed!\n"},
                      FileCase{"RepeatedSignals", "[CANSignals]\n[CANSignals]\n", 87,
                               "No more than one section [CANSignals] allowed!\n"},
                      FileCase{"ConfigLineWithoutEquals", "[CANConfig]\n\nNet 1\n", 0,
                               "Section [CANConfig]: Invalid line, skipping (line: 3)\n"},
                      FileCase{"BlankBeforeEquals", "[CANConfig]\nNet =1\n", 0,
                               "Section [CANConfig]: Unknown value definition (Net , Line: 2), skipping\n"},
                      FileCase{"NetOverflow", "[CANConfig]\nNet=0x100000000\n", 87,
                               "Section [CANConfig]: Error on Net (0x100000000, Line: 2)!!!\n"},
                      FileCase{"BaudOverflow", "[CANConfig]\nBaud=99999999999 bits\n", 87,
                               "Section [CANConfig]: Error on Baud (99999999999 bits, Line: 2)!!!\n"},
                      FileCase{"TextAfterANumberIsIgnored", "[CANConfig]\nBaud=12kbit\n", 0, ""},
                      FileCase{"ObjectWithoutLength", "[CANObjects]\n0x100\n", 87,
                               "Section [CANObjects]: Object definition: Not enough data (Line: 2)!\n"},
                      FileCase{"ObjectIdOverflow", "[CANObjects]\n0x1FFFFFFFF 8\n", 87,
                               "Section [CANObjects]: Error on id (0x1FFFFFFFF, Line: 2)!!!\n"},
                      FileCase{"ObjectLenOverflow", "[CANObjects]\n1 0x1FFFFFFFF\n", 87,
                               "Section [CANObjects]: Error on len (0x1FFFFFFFF, Line: 2)!!!\n"},
                      FileCase{"ObjectDataOverflow", "[CANObjects]\n1\t8 1 0x1FFFFFFFF\n", 87,
                               "Section [CANObjects]: Error on data (0x1FFFFFFFF, Line: 2)!!!\n"},
                      FileCase{"ObjectDeclaredTwice", "[CANObjects]\n1 8\n0x1 2\n", 87, ""},
                      FileCase{"SignalWithThreeTokens", "[CANSignals]\na 1 2\n", 87,
                               "Section [CANSignals]: Incomplete signal definition! (Line: 2)\n"},
                      FileCase{"SignalIdOverflow", "[CANSignals]\na 0x1FFFFFFFF 0 1\n", 87,
                               "Section [CANSignals]: Error on id (0x1FFFFFFFF, Line: 2)!!!\n"},
                      FileCase{"SignalBitMinOverflow", "[CANSignals]\na 1 0x1FFFFFFFF 1\n", 87,
                               "Section [CANSignals]: Error on Bit min (0x1FFFFFFFF, Line: 2)!!!\n"},
                      FileCase{"SignalBitMaxOverflow", "[CANSignals]\na 1 0 0x1FFFFFFFF\n", 87,
                               "Section [CANSignals]: Error on: Bit max (0x1FFFFFFFF, Line: 2)!!!\n"},
                      FileCase{"SignalTwice", "[CANObjects]\n1 8\n[CANSignals]\nabc 1 0 1\nabc 1 2 3\n", 0,
                               "Section [CANSignals]: Double signal definition: abc\n"},
                      FileCase{"SignalWithoutObject", "[CANSignals]\nlonely 0x200 0 1\n", 0,
                               "No CAN object for signal: lonely (CAN ID: 512)\n"},
                      FileCase{"LineTooLong", "[CANObjects]\n1 8\n" + kLongLine + "\n", 87,
                               "Line too long, more than 255 characters (Line: 3)!\n"},
                      FileCase{"RefusedAfterObjectsAndSignals", "[CANObjects]\n1 8\n[CANSignals]\na 1 0 1\nb 1 2\n", 87,
                               "Section [CANSignals]: Incomplete signal definition! (Line: 5)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BridgeTest, AMissingFileOrArgumentIsABadParameter)
{
    EXPECT_EQ(open((folder_ / "missing.cpj").string()).result, VYLAN_INVALID_PARAMETER);
    int32_t net = kNet;
    uint32_t baud = 2;
    uint64_t frequency = 0;
    int32_t objects = 0;
    int32_t slot = 0;
    // This file is valid in itself, so the two refusals below come from the arguments: first the
    // null signal count, then net 255.
    const auto path = writeFile("[CANConfig]\n");
    EXPECT_EQ(bridge().CanProjectOpen(path.c_str(), &net, &baud, &frequency, &objects, nullptr, &slot),
              VYLAN_INVALID_PARAMETER);
    EXPECT_EQ(open(path, 255, 2).result, VYLAN_INVALID_PARAMETER);
}

TEST_F(BridgeTest, ObjectDataNotGivenIsZero)
{
    // The first object gives one of its eight bytes, the second none of its three.
    ASSERT_EQ(open(writeFile("[CANObjects]\n0x100 8 0xAA\n0x101 3\n"), kNet, 2).result, VYLAN_SUCCESS);
    uint32_t len = 0;
    // Left uninitialised on purpose of the check below: the poll must fill all eight bytes even
    // for an object of length 3, so a caller's buffer needs room for eight whatever the length.
    uint8_t data[8];
    int32_t error = 0;
    uint64_t timestamp = 0;
    ASSERT_EQ(bridge().CanObjectPoll(kNet, 0x101, &len, data, &error, &timestamp), VYLAN_SUCCESS);
    EXPECT_EQ(len, 3u);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 8), std::vector<uint8_t>(8, 0));
    ASSERT_EQ(bridge().CanObjectPoll(kNet, 0x100, &len, data, &error, &timestamp), VYLAN_SUCCESS);
    // The previous poll left zeros in the buffer, so 0xAA can only come from this one.
    EXPECT_EQ(data[0], 0xAA);
    // An id that the open project does not declare has its own result, distinct from the bad
    // parameter of a net with no project.
    EXPECT_EQ(bridge().CanObjectPoll(kNet, 0x102, &len, data, &error, &timestamp), VYLAN_ID_NOT_ENABLED);
}

TEST_F(BridgeTest, NamesDifferingInCaseAreTwoSignalsFoundByTheirOwnSpelling)
{
    // Both signals lie in one object, speed in byte 0 (0x21) and SPEED in byte 1 (0x43), so the
    // value polled tells which of the two was found.
    ASSERT_EQ(open(writeFile("[CANObjects]\n1 8 0x21 0x43\n[CANSignals]\nspeed 1 0 7\nSPEED 1 8 15\n"), kNet, 2).result,
              VYLAN_SUCCESS);
    uint64_t value = 0;
    int32_t error = 0;
    uint64_t timestamp = 0;
    ASSERT_EQ(bridge().CanSignalPoll(kNet, "speed", &value, &error, &timestamp), VYLAN_SUCCESS);
    EXPECT_EQ(value, 0x21u);
    ASSERT_EQ(bridge().CanSignalPoll(kNet, "SPEED", &value, &error, &timestamp), VYLAN_SUCCESS);
    EXPECT_EQ(value, 0x43u);
    // A third spelling hashes to a bucket holding neither.
    EXPECT_EQ(bridge().CanSignalPoll(kNet, "Speed", &value, &error, &timestamp), VYLAN_ID_NOT_ENABLED);
    // Bytes of 0x80 and above hash to a bucket like any other name.
    EXPECT_EQ(bridge().CanSignalPoll(kNet, "sp\xe9\xff\x80", &value, &error, &timestamp), VYLAN_ID_NOT_ENABLED);
}

}  // namespace
