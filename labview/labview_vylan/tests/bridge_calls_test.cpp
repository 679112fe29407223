// The receive thread and the bridge calls, with another process on net 42.

#include "bridge_fixture.h"

#include <chrono>
#include <cstring>
#include <thread>

using namespace std::chrono_literals;
using orvek::test::ChildProcess;

namespace {

// Two letters from "A" and six digits, or "n/a".
bool isSerialText(const std::string& text)
{
    if (text == "n/a")
        return true;
    // Each letter stands for a 4-bit value, so 'P' ('A' + 15) is the highest possible.
    if (text.size() != 8 || text[0] < 'A' || text[0] > 'P' || text[1] < 'A' || text[1] > 'P')
        return false;
    return text.find_first_not_of("0123456789", 2) == std::string::npos;
}

// Object 0x101 lists no data and starts as zeros. The signals cover a group of bits, a single bit,
// a first bit above the last, and the full 64-bit word.
constexpr const char* kProject = "[CANObjects]\n"
                                 "0x100 8 0 0 0 0 0 0 0 0\n"
                                 "0x101 8\n"
                                 "[CANSignals]\n"
                                 "nibble 0x101 4 7\n"
                                 "bit10 0x101 10 10\n"
                                 "reversed 0x101 12 11\n"
                                 "wide 0x101 0 63\n";

struct Polled {
    VYLAN_RESULT result = 0;
    uint32_t len = 0;
    uint8_t data[8] = {};
    uint64_t timestamp = 0;
};

class BridgeCalls : public BridgeTest {
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        // The project text has no [CANConfig] section, so net and bit rate come from these
        // arguments. A failure here keeps the test body from running.
        ASSERT_EQ(open(writeFile(kProject), kNet, 2).result, VYLAN_SUCCESS);
    }

    // Polling changes state: it marks the object, and the next poll without a new frame in between
    // returns VYLAN_LEN_ERROR_RECORD in the length.
    Polled poll(uint32_t id)
    {
        Polled polled;
        int32_t error = -1;
        polled.result = bridge().CanObjectPoll(kNet, id, &polled.len, polled.data, &error, &polled.timestamp);
        return polled;
    }

    uint64_t signal(const char* name)
    {
        uint64_t value = 0;
        int32_t error = 0;
        uint64_t timestamp = 0;
        EXPECT_EQ(bridge().CanSignalPoll(kNet, name, &value, &error, &timestamp), VYLAN_SUCCESS);
        return value;
    }

    // Runs the peer to its end, so the frame has been sent on return, but the bridge may not have
    // taken it in yet; tests wait for it with waitForByte. A failed assertion here leaves only
    // this helper, not the calling test.
    void peerSends(const std::vector<std::string>& frame)
    {
        std::vector<std::string> args{std::to_string(kNet), "send"};
        args.insert(args.end(), frame.begin(), frame.end());
        ASSERT_EQ(orvek::test::runProgram(peerProgram(), args).exitCode, 0);
    }

    // Waits until the object's first data byte shows the value.
    bool waitForByte(uint32_t id, uint8_t value)
    {
        // The match is itself found by a poll, so the object is already marked when this returns
        // true.
        for (auto deadline = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < deadline;) {
            if (poll(id).data[0] == value)
                return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
};

TEST_F(BridgeCalls, FramesFromAnotherProcessUpdateObjectsButRemoteRequestsDoNot)
{
    peerSends({"0x100", "0x10", "9"});  // a remote request: the object is a data frame
    // The peer sends the request first, so this frame's arrival shows that the bridge has got past
    // it.
    peerSends({"0x100", "8", "7", "6", "5", "4", "3", "2", "1", "0"});
    ASSERT_TRUE(waitForByte(0x100, 7));
    const auto polled = poll(0x100);
    // The mask drops the mark left by waitForByte but keeps the 0x10 bit, which would show if the
    // remote request had been taken over.
    EXPECT_EQ(polled.len & 0x1F, 8u);
    EXPECT_EQ(polled.data[7], 0);
    EXPECT_GT(polled.timestamp, 0u);

    // Poll marks: set by a poll, cleared by the next frame.
    EXPECT_EQ(poll(0x100).len, 8u | VYLAN_LEN_ERROR_RECORD);
    // Length 8 with one byte given: the peer sends zeros for the other seven.
    peerSends({"0x100", "8", "8"});
    ASSERT_TRUE(waitForByte(0x100, 8));
    EXPECT_EQ(poll(0x100).len, 8u | VYLAN_LEN_ERROR_RECORD);
}

TEST_F(BridgeCalls, FirstPollIsUnmarkedTheSecondMarked)
{
    // SetUp has just opened the project and nothing has polled this object yet, so the first
    // result carries no mark.
    EXPECT_EQ(poll(0x101).len, 8u);
    EXPECT_EQ(poll(0x101).len, 8u | VYLAN_LEN_ERROR_RECORD);
}

TEST_F(BridgeCalls, ATriggerAfterAPollReachesAReaderAsAPlainFrame)
{
    const auto out = (folder_ / "reader.txt").string();
    ChildProcess reader(peerProgram(), {std::to_string(kNet), "read", "0x101"}, out);
    // Reads the file afresh on each call, since the child process is still writing to it.
    const auto readerOutput = [&out] {
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // The reader prints "ready" once its id is enabled; a frame triggered earlier could pass it
    // by. Running out of time isn't reported here but shows in the checks below.
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         readerOutput().find("ready") == std::string::npos && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(5ms);
    // 0xA placed in bits 4 to 7 makes the first byte 0xA0, the 160 in the expected output.
    ASSERT_EQ(bridge().CanSignalUpdate(kNet, "nibble", 0xA), VYLAN_SUCCESS);
    // Two polls leave the object marked, so the plain length 8 printed by the reader shows that
    // the mark isn't sent along.
    poll(0x101);
    poll(0x101);
    ASSERT_EQ(bridge().CanSignalTrigger(kNet, "nibble"), VYLAN_SUCCESS);
    ASSERT_EQ(reader.waitForExit(10s), std::optional<int>(0));
    EXPECT_EQ(readerOutput(), "ready\n8 160 0 0 0 0 0 0 0\n");
}

TEST_F(BridgeCalls, SignalMasksAndShifts)
{
    // The value written, the value expected back, and the object's whole data word afterwards.
    struct Case {
        const char* name;
        uint64_t written;
        uint64_t read;
        uint64_t word;
    };
    // Values are cut to the signal's width before shifting: 0x1F in four bits is 0xF, at bit 4
    // 0xF0. "reversed" acts as a single bit at its first bit, 12, hence 0x1000. "wide" tests the
    // 64-bit width, where a mask built by shifting 1 by the width would be undefined.
    for (const auto& signalCase : {Case{"nibble", 0x1F, 0xF, 0xF0}, Case{"bit10", 3, 1, 0x400},
                                   Case{"reversed", 3, 1, 0x1000}, Case{"wide", ~0ull, ~0ull, ~0ull}}) {
        SCOPED_TRACE(signalCase.name);
        // Clears the word, so bits from the previous case can't show up in this one.
        ASSERT_EQ(bridge().CanTxObjectUpdate(kNet, 0x101, 8, 0), VYLAN_SUCCESS);
        ASSERT_EQ(bridge().CanSignalUpdate(kNet, signalCase.name, signalCase.written), VYLAN_SUCCESS);
        EXPECT_EQ(signal(signalCase.name), signalCase.read);
        const auto polled = poll(0x101);
        uint64_t word = 0;
        // Reads the bytes in host order; the expected words assume a little-endian machine, with
        // data[0] lowest.
        std::memcpy(&word, polled.data, sizeof word);
        EXPECT_EQ(word, signalCase.word);
    }
    // An unknown name and an unusable slot give different errors: no project is open on 12, and
    // 255 is past the last slot the fixture closes.
    EXPECT_EQ(bridge().CanSignalUpdate(kNet, "missing", 1), VYLAN_ID_NOT_ENABLED);
    EXPECT_EQ(bridge().CanSignalUpdate(12, "nibble", 1), VYLAN_INVALID_PARAMETER);
    EXPECT_EQ(bridge().CanSignalUpdate(255, "nibble", 1), VYLAN_INVALID_PARAMETER);
}

TEST_F(BridgeCalls, ConvertTime)
{
    uint32_t parts[5] = {};
    // 90061.5 seconds are 86400 + 3600 + 60 + 1.5: one day, hour, minute and second, plus 500000
    // microseconds, which come first in the output.
    ASSERT_EQ(
        bridge().CanConvertTime(90'061'500'000ull, 1'000'000, &parts[0], &parts[1], &parts[2], &parts[3], &parts[4]),
        VYLAN_SUCCESS);
    EXPECT_EQ(std::vector<uint32_t>(parts, parts + 5), (std::vector<uint32_t>{500'000, 1, 1, 1, 1}));
    EXPECT_EQ(bridge().CanConvertTime(1, 0, &parts[0], &parts[1], &parts[2], &parts[3], &parts[4]),
              VYLAN_INVALID_PARAMETER);
    EXPECT_EQ(bridge().CanConvertTime(1, 1, &parts[0], &parts[1], nullptr, &parts[3], &parts[4]),
              VYLAN_INVALID_PARAMETER);
}

TEST_F(BridgeCalls, StatusAndSerialText)
{
    uint16_t versions[4] = {};
    uint32_t boardStatus = 0;
    char boardId[15];
    // Filled with a known character, so the untouched last byte proves how far the call wrote.
    std::memset(boardId, 'x', sizeof boardId);
    char serial[16] = {};
    uint16_t features = 0;
    uint64_t timestamp = 0;
    uint8_t state[4] = {};
    ASSERT_EQ(bridge().CanStatus(kNet, &versions[0], &versions[1], &versions[2], &versions[3], &boardStatus, boardId,
                                 serial, &features, &timestamp, &state[0], &state[1], &state[2], &state[3]),
              VYLAN_SUCCESS);
    EXPECT_TRUE(isSerialText(serial)) << serial;
    EXPECT_GT(timestamp, 0u);
    EXPECT_EQ(boardId[14], 'x');  // at most 14 characters written

    char nativeId[15];
    char nativeSerial[16] = {};
    ASSERT_EQ(bridge().nativeVylanStatus(kNet, &versions[0], &versions[1], &versions[2], &versions[3], &boardStatus,
                                         nativeId, &features, nativeSerial),
              VYLAN_SUCCESS);
    EXPECT_EQ(std::string(nativeSerial), std::string(serial));
    // CanStatus may fill all 14 characters without a terminator, so the length is bounded here,
    // while the native call's text is read as terminated.
    EXPECT_EQ(std::string(nativeId), std::string(boardId, strnlen(boardId, 14)));
    EXPECT_EQ(bridge().nativeVylanStatus(0x7FFFFFF0, &versions[0], &versions[1], &versions[2], &versions[3],
                                         &boardStatus, nativeId, &features, nativeSerial),
              VYLAN_INVALID_HANDLE);
}

TEST_F(BridgeCalls, PassThroughOnSlotsAndRawHandles)
{
    uint64_t frequency = 0;
    EXPECT_EQ(bridge().nativeVylanIoctl(kNet, VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &frequency), VYLAN_SUCCESS);
    EXPECT_GT(frequency, 0u);
    EXPECT_EQ(bridge().nativeVylanIoctl(12, VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &frequency), VYLAN_INVALID_PARAMETER);
    // A project's slot can't be closed through the native call; only raw handles can.
    EXPECT_EQ(bridge().nativeVylanClose(kNet), VYLAN_INVALID_PARAMETER);

    VYLAN_HANDLE raw = VYLAN_NO_HANDLE;
    ASSERT_EQ(bridge().nativeVylanOpen(kNet, 0, 10, 10, 1000, 1000, &raw), VYLAN_SUCCESS);
    // Raw handles start at 256, so they can't be confused with project slots.
    EXPECT_GE(raw, 256);
    // Must come before the send, as the raw handle receives only ids enabled on it.
    ASSERT_EQ(bridge().nativeVylanIdAdd(raw, 0x300), VYLAN_SUCCESS);
    // The project's own frames reach the raw handle.
    ASSERT_EQ(bridge().CanObjectSend(kNet, 0x300, 2, 0xBBAA), VYLAN_SUCCESS);
    CMSG_T frame{};
    int32_t count = 1;
    ASSERT_EQ(bridge().nativeVylanReadT(raw, &frame, &count), VYLAN_SUCCESS);
    EXPECT_EQ(frame.id, 0x300);
    // The data word is laid out low byte first, so 0xBBAA starts with 0xAA.
    EXPECT_EQ(frame.data[0], 0xAA);
    EXPECT_EQ(bridge().nativeVylanClose(raw), VYLAN_SUCCESS);
    EXPECT_EQ(bridge().nativeVylanClose(raw), VYLAN_INVALID_HANDLE);
    EXPECT_EQ(bridge().nativeVylanOpen(kNet, 0, 10, 10, 1000, 1000, nullptr), VYLAN_INVALID_PARAMETER);
}

TEST_F(BridgeCalls, ErrorTextsAndFrameLayout)
{
    char text[256] = {};
    EXPECT_EQ(bridge().CanError2String(VYLAN_RX_TIMEOUT, text), VYLAN_SUCCESS);
    EXPECT_STREQ(text, "VYLAN_RX_TIMEOUT");
    EXPECT_EQ(bridge().VylanError2String, bridge().CanError2String);

    CMSG frame{};
    frame.id = 0x123;
    frame.len = 1;
    frame.data[0] = 0x55;
    FrameLayout layout{};
    // The library's own result is the reference for the bridge's copy of it in separate arrays.
    ASSERT_EQ(canFormatFrame(&frame, &layout, 0), VYLAN_SUCCESS);
    uint8_t bits[20], stuff[20], positions[18];
    uint16_t crc = 0;
    uint8_t bitCount = 0;
    ASSERT_EQ(bridge().VylanFormatFrame(&frame, 0, bits, stuff, &crc, &bitCount, positions), VYLAN_SUCCESS);
    EXPECT_EQ(std::memcmp(bits, layout.bits, 20), 0);
    EXPECT_EQ(std::memcmp(stuff, layout.stuff_flags, 20), 0);
    EXPECT_EQ(crc, layout.crc);
    EXPECT_EQ(bitCount, layout.bit_count);
    // Compares 18 position bytes in one go, relying on them lying back to back from pos_id on.
    EXPECT_EQ(std::memcmp(positions, &layout.pos_id, 18), 0);
}

TEST_F(BridgeCalls, InfoListsNet42)
{
    int32_t count = -1;
    // Prefilled with a nonzero byte, so the serial text checked below ends properly only if the
    // call wrote its terminator.
    std::vector<char> buffer(VIBRIDGE_INFO_BUFFER_SIZE, '\x7F');
    ASSERT_EQ(bridge().CanInfo(&count, buffer.data()), VYLAN_SUCCESS);
    EXPECT_GE(count, 1);
    uint32_t first = 0;
    std::memcpy(&first, buffer.data(), sizeof first);
    EXPECT_EQ(first, 64u);
    EXPECT_TRUE(isSerialText(buffer.data() + 16)) << buffer.data() + 16;
}

TEST_F(BridgeCalls, ASecondOpenOnTheNetClosesTheFirst)
{
    const auto second = open(writeFile("[CANObjects]\n0x200 1\n", "second.cpj"), kNet, 2);
    ASSERT_EQ(second.result, VYLAN_SUCCESS);
    EXPECT_EQ(second.objects, 1);
    // The first project's object is gone, while the second's answers under the same net number.
    EXPECT_EQ(poll(0x100).result, VYLAN_ID_NOT_ENABLED);
    EXPECT_EQ(poll(0x200).result, VYLAN_SUCCESS);
}

TEST_F(BridgeCalls, TimeGet)
{
    uint64_t timestamp = 0;
    int32_t error = -1;
    EXPECT_EQ(bridge().CanTimeGet(kNet, &timestamp, &error), VYLAN_SUCCESS);
    EXPECT_EQ(error, 0);
    EXPECT_GT(timestamp, 0u);
    EXPECT_EQ(bridge().CanTimeGet(kNet, nullptr, &error), VYLAN_INVALID_PARAMETER);
}

}  // namespace
