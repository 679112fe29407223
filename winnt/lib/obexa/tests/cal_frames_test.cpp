/*
 * Drives the calls on single CAL handles against a fake CAN bus, then checks helpers that need no
 * open handle. The CalFrames tests open handles through open(), which records them so that
 * TearDown can close them and confirm that the bus counts none left. Incoming frames are queued
 * with deliver() or come from a peer that answers what was sent; the tests then compare return
 * codes, output arguments and the bus's record of sent frames and ioctls. The bus is shared
 * between tests, so SetUp resets it first.
 */
#include "fake_bus.h"
#include "obexa/obexa.h"
#include "result_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Defined in a file compiled as C; without C linkage the linker would look for a mangled C++ name.
// It returns the version number, or -1 as soon as one of its checks fails.
extern "C" int obexaVersionFromC(void);

namespace obexa::test {
namespace {

CMSG frameOf(int32_t id, uint8_t len, std::vector<uint8_t> bytes)
{
    // The braces zero the struct, so data bytes beyond those given read as 0. The length byte is
    // stored as passed and may differ from the number of bytes. std::copy does not check the room,
    // so bytes must fit in frame.data.
    CMSG frame{};
    frame.id = id;
    frame.len = len;
    std::copy(bytes.begin(), bytes.end(), frame.data);
    return frame;
}

class CalFrames : public ::testing::Test {
protected:
    void SetUp() override { fakeBus().reset(); }
    void TearDown() override
    {
        // Each recorded handle must still be open here, so a test must not close a handle it got
        // from open() itself.
        for (CanCalHandle h : opened_) {
            EXPECT_EQ(canCalClose(h), MCAL_OK);
        }
        EXPECT_EQ(fakeBus().openHandleCount(), 0u);
    }
    CanCalHandle open(int32_t tx, int32_t rx, uint32_t flags)
    {
        CanCalHandle h = canCalOpen(0, tx, rx, flags, 100, 100);
        // EXPECT is used because the ASSERT macros need a function returning void. A null handle
        // is still recorded, and its close in TearDown then fails as well.
        EXPECT_NE(h, nullptr);
        opened_.push_back(h);
        return h;
    }

private:
    std::vector<CanCalHandle> opened_;
};

TEST_F(CalFrames, DataFramesGoOutOnTheTxIdentifier)
{
    CanCalHandle h = open(0x100, 0x200, 0);
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(canCalSend(h, data, 3), MCAL_OK);
    ASSERT_EQ(canCalWrite(h, data, 12), MCAL_OK);  // longer lengths stand as given, with 8 bytes
    ASSERT_EQ(fakeBus().sent().size(), 2u);
    const CMSG& sent = fakeBus().sent()[0];
    EXPECT_EQ(sent.id, 0x100);
    EXPECT_EQ(sent.len, 3);
    EXPECT_EQ(std::memcmp(sent.data, data, 3), 0);
    EXPECT_EQ(fakeBus().sent()[1].len, 12);
    EXPECT_EQ(std::memcmp(fakeBus().sent()[1].data, data, 8), 0);

    // With tx -1 there is no identifier to send on, so both calls refuse before anything reaches
    // the bus.
    CanCalHandle rxOnly = open(-1, 0x300, 0);
    EXPECT_EQ(canCalSend(rxOnly, data, 3), MCAL_PARA_ERROR);
    EXPECT_EQ(canCalWrite(rxOnly, data, 3), MCAL_PARA_ERROR);
}

TEST_F(CalFrames, RemoteRequestsGoOutOnTheRxIdentifierWithFlag0008)
{
    CanCalHandle plain = open(0x100, 0x200, 0);
    // The same call succeeds below on a handle with CANCAL_FLAG_RTR_CLIENT, so the refusal comes
    // from the missing flag and not from the null data or the length.
    EXPECT_EQ(canCalSend(plain, nullptr, 0x13), MCAL_PARA_ERROR);
    EXPECT_EQ(canCalSendRTR(plain), MCAL_PARA_ERROR);

    CanCalHandle h = open(0x100, 0x200, CANCAL_FLAG_RTR_CLIENT);
    ASSERT_EQ(canCalSend(h, nullptr, 0x13), MCAL_OK);
    ASSERT_EQ(canCalSendRTR(h), MCAL_OK);
    ASSERT_EQ(fakeBus().sent().size(), 2u);
    EXPECT_EQ(fakeBus().sent()[0].id, 0x200);
    // 0x13 is the remote bit 0x10 plus length 3 and goes out unchanged. canCalSendRTR takes no
    // length, so its frame carries 0x10 alone.
    EXPECT_EQ(fakeBus().sent()[0].len, 0x13);
    EXPECT_EQ(fakeBus().sent()[1].len, 0x10);
}

TEST_F(CalFrames, TakeOnAnEmptyQueueShowsThePreviousFrame)
{
    CanCalHandle h = open(-1, 0x200, 0);
    fakeBus().deliver(frameOf(0x200, 3, {9, 8, 7}));
    uint8_t data[8];
    int32_t len = 0;
    ASSERT_EQ(canCalTake(h, data, &len), MCAL_OK);
    EXPECT_EQ(len, 3);
    // The outputs are wiped so that the 3, 9 and 7 below can come only from the second take, which
    // fills them in although it returns MCAL_NO_FRAME.
    std::memset(data, 0, sizeof data);
    len = 0;
    EXPECT_EQ(canCalTake(h, data, &len), MCAL_NO_FRAME);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(data[0], 9);
    EXPECT_EQ(data[2], 7);
}

TEST_F(CalFrames, ReadKeepsLengthCodeAndRemoteBit)
{
    CanCalHandle h = open(-1, 0x200, 0);
    uint8_t data[8];
    int32_t len = -1;
    EXPECT_EQ(canCalRead(h, data, &len), CAN_RX_TIMEOUT);
    // A timed-out read leaves len as it was, unlike canCalTake on an empty queue.
    EXPECT_EQ(len, -1);
    // The low five bits of the length byte survive: 0x15 (remote bit and 5) comes back whole, 0x48
    // loses 0x40 and gives 0x08, 0xA2 loses 0x80 and 0x20 and gives 0x02.
    for (auto [lengthByte, expected] : {std::pair{0x15, 0x15}, std::pair{0x48, 0x08}, std::pair{0xA2, 0x02}}) {
        fakeBus().deliver(frameOf(0x200, uint8_t(lengthByte), {1, 2, 3, 4, 5, 6, 7, 8}));
        ASSERT_EQ(canCalRead(h, data, &len), MCAL_OK);
        EXPECT_EQ(len, expected) << lengthByte;
        // Eight bytes are copied whatever the length says, even for length 2, so the caller's
        // buffer must hold eight.
        EXPECT_EQ(data[7], 8);
    }
    CanCalHandle txOnly = open(0x100, -1, 0);
    EXPECT_EQ(canCalRead(txOnly, data, &len), MCAL_PARA_ERROR);
    EXPECT_EQ(canCalTake(txOnly, data, &len), MCAL_PARA_ERROR);
}

TEST_F(CalFrames, ReadRemAsksAgainAndIgnoresAStaleFrame)
{
    // A node answering remote requests on 0x200 with its current counter.
    uint8_t counter = 0;
    // The counter is captured by reference, so this peer may run only while the test body does. It
    // is incremented before use, which makes the first answer carry 1.
    fakeBus().setPeer([&counter](const CMSG& frame) -> std::vector<CMSG> {
        if (frame.id != 0x200 || !(frame.len & 0x10)) {
            return {};
        }
        return {frameOf(0x200, frame.len & 0x0F, {++counter})};
    });
    CanCalHandle h = open(-1, 0x200, CANCAL_FLAG_RTR_CLIENT);
    // This frame is queued ahead of the answer. Reading 1 instead of 0xEE shows that it was
    // dropped and a new request sent.
    fakeBus().deliver(frameOf(0x200, 1, {0xEE}));
    uint8_t data[8];
    int32_t len = 6;
    ASSERT_EQ(canCalReadRem(h, data, &len), MCAL_OK);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(len, 0) << "without flag 0x0080 the request has length 0";

    CanCalHandle sized = open(-1, 0x200, CANCAL_FLAG_RTR_CLIENT | CANCAL_FLAG_RTR_CALLER_LENGTH);
    // The length is input as well as output here. With the caller-length flag 6 goes into the
    // request as 0x10 | 6 = 0x16, and the peer masks it back to 6 for its answer.
    len = 6;
    ASSERT_EQ(canCalReadRem(sized, data, &len), MCAL_OK);
    EXPECT_EQ(len, 6);
    EXPECT_EQ(fakeBus().sent().back().len, 0x16);

    CanCalHandle plain = open(-1, 0x201, 0);
    EXPECT_EQ(canCalReadRem(plain, data, &len), MCAL_PARA_ERROR);
}

TEST_F(CalFrames, WriteReadReturnsTheAnswerToThisRequest)
{
    fakeBus().setPeer([](const CMSG& frame) -> std::vector<CMSG> {
        if (frame.id != 0x100) {
            return {};
        }
        // The answer echoes the first request byte, so 0x42 in reply[1] ties the reply to this
        // request; the leftover frame would show 0xEE.
        return {frameOf(0x200, 2, {0xA0, frame.data[0]})};
    });
    CanCalHandle h = open(0x100, 0x200, 0);
    fakeBus().deliver(frameOf(0x200, 2, {0xEE, 0xEE}));  // left over from before
    const uint8_t request[1] = {0x42};
    uint8_t reply[8];
    int32_t replyLen = 0;
    ASSERT_EQ(canCalWriteRead(h, request, 1, reply, &replyLen), MCAL_OK);
    EXPECT_EQ(replyLen, 2);
    EXPECT_EQ(reply[1], 0x42);

    // Without an rx identifier no answer could be received, so the call refuses although the
    // handle can send.
    CanCalHandle txOnly = open(0x101, -1, 0);
    EXPECT_EQ(canCalWriteRead(txOnly, request, 1, reply, &replyLen), MCAL_PARA_ERROR);
}

TEST_F(CalFrames, UpdateHandsDataToTheDriverOnlyForAutomaticAnswers)
{
    const uint8_t data[2] = {5, 6};
    // Without the automatic-answer flag the update succeeds but causes neither an ioctl nor a
    // frame.
    CanCalHandle stored = open(0x181, -1, CANCAL_FLAG_RTR_SERVER);
    EXPECT_EQ(canCalUpdate(stored, data, 2), MCAL_OK);
    EXPECT_TRUE(fakeBus().ioctls().empty());
    EXPECT_TRUE(fakeBus().sent().empty());

    CanCalHandle automatic = open(0x182, -1, CANCAL_FLAG_RTR_SERVER | CANCAL_FLAG_RTR_AUTO_ANSWER);
    EXPECT_EQ(canCalUpdate(automatic, data, 2), MCAL_OK);
    ASSERT_EQ(fakeBus().ioctls().size(), 1u);
    EXPECT_EQ(fakeBus().ioctls()[0].command, VYLAN_IOCTL_AUTOANSWER_UPDATE);
    // The driver's refusal reaches the caller as MCAL_SYS_ERROR, in line with the mapping table at
    // the end.
    fakeBus().ioctlResults[VYLAN_IOCTL_AUTOANSWER_UPDATE] = VYLAN_NOT_SUPPORTED;
    EXPECT_EQ(canCalUpdate(automatic, data, 2), MCAL_SYS_ERROR);

    CanCalHandle rxOnly = open(-1, 0x183, 0);
    EXPECT_EQ(canCalUpdate(rxOnly, data, 2), MCAL_PARA_ERROR);
}

TEST_F(CalFrames, WaitRtrNeedsTheRemoteServerFlag)
{
    CanCalHandle server = open(0x181, -1, CANCAL_FLAG_RTR_SERVER);
    // A remote request of length 0 on the tx identifier: the server receives there although its rx
    // is -1. The first wait consumes it, so the second one times out.
    fakeBus().deliver(frameOf(0x181, 0x10, {}));
    EXPECT_EQ(canCalWaitRTR(server), MCAL_OK);
    EXPECT_EQ(canCalWaitRTR(server), CAN_RX_TIMEOUT);
    CanCalHandle plain = open(0x182, 0x183, 0);
    EXPECT_EQ(canCalWaitRTR(plain), MCAL_PARA_ERROR);
}

TEST_F(CalFrames, AbortCancelsBothDirections)
{
    CanCalHandle h = open(0x100, 0x200, 0);
    // The receive abort is made to fail. The call must still go on to the transmit abort, and it
    // returns MCAL_OK all the same.
    fakeBus().ioctlResults[VYLAN_IOCTL_ABORT_RX] = VYLAN_INVALID_PARAMETER;
    EXPECT_EQ(canCalAbort(h), MCAL_OK);
    ASSERT_EQ(fakeBus().ioctls().size(), 2u);
    EXPECT_EQ(fakeBus().ioctls()[0].command, VYLAN_IOCTL_ABORT_RX);
    EXPECT_EQ(fakeBus().ioctls()[1].command, VYLAN_IOCTL_ABORT_TX);
}

int providerA(uint8_t*, int32_t, void*)
{
    return 0;
}
int providerB(uint8_t*, int32_t, void*)
{
    return 0;
}
int consumerA(const uint8_t*, int32_t, void*)
{
    return 0;
}

TEST_F(CalFrames, OneHookOfEachKindAtATime)
{
    CanCalHandle h = open(0x601, 0x581, CANCAL_FLAG_SDO);
    EXPECT_EQ(canCalInstallProviderHandler(h, providerA, nullptr), MCAL_OK);
    // Both provider calls share one place, so a second provider is refused until a null one clears
    // the first. The consumer has its own place and installs while providerB is set; installing
    // the same consumer twice is refused too.
    EXPECT_EQ(canCalInstallDataProvider(h, providerB, nullptr), MCAL_PARA_ERROR);
    EXPECT_EQ(canCalInstallProviderHandler(h, nullptr, nullptr), MCAL_OK);
    EXPECT_EQ(canCalInstallProviderHandler(h, providerB, nullptr), MCAL_OK);
    EXPECT_EQ(canCalInstallConsumerHandler(h, consumerA, nullptr), MCAL_OK);
    EXPECT_EQ(canCalInstallConsumerHandler(h, consumerA, nullptr), MCAL_PARA_ERROR);
}

TEST(CalHelpers, VersionAndText)
{
    uint16_t version = 0;
    EXPECT_EQ(canCalGetVersion(&version, nullptr), MCAL_OK);
    EXPECT_EQ(version, 0x2602);
    char text[8];
    // The fill shows that the terminating zero is really written: seven characters and the zero
    // take up all eight bytes. Comparing with an explicit length of 8 includes that zero.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(canCalGetVersion(&version, text), MCAL_OK);
    EXPECT_EQ(std::string(text, 8), std::string("CAN CAL\0", 8));
    EXPECT_EQ(canCalGetVersion(nullptr, text), MCAL_PARA_ERROR);
}

TEST(CalHelpers, HeaderServesCPrograms)
{
    EXPECT_EQ(obexaVersionFromC(), 0x2602);
}

TEST(CalHelpers, StubsAreNotSupported)
{
    int anything = 0;
    EXPECT_EQ(canCalFileDownload(nullptr), MCAL_NOT_SUPPORTED);
    EXPECT_EQ(canCalFileUpload(&anything, 1, 2, "x"), MCAL_NOT_SUPPORTED);
    EXPECT_EQ(canCalGetError(&anything), MCAL_NOT_SUPPORTED);
    EXPECT_EQ(canCalInstallUserHandler(nullptr, nullptr, nullptr), MCAL_NOT_SUPPORTED);
    EXPECT_EQ(canCalMultiWrite(&anything, 0x123, 8), MCAL_NOT_SUPPORTED);
}

TEST(CalHelpers, CopyRunsAndSkips)
{
    const uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t target[8] = {};
    // A positive entry copies that many bytes, and 0 ends the list. Here 4 copies 1 to 4, -3
    // copies nothing and moves neither position, and 2 goes on with 5 and 6 right behind them. The
    // last 2 is not reached, so the final two target bytes stay 0.
    const int32_t lengths[] = {4, -3, 2, 0, 2};
    canCalCopy(source, target, lengths);
    EXPECT_EQ(std::vector<uint8_t>(target, target + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 0, 0}));
}

TEST(CalHelpers, VylanResultsMapOntoLibraryCodes)
{
    // Several driver results share MCAL_SYS_ERROR, so a caller cannot tell them apart.
    // VYLAN_NOT_SUPPORTED is one of them: it does not become MCAL_NOT_SUPPORTED, the code the
    // stubs return.
    const std::pair<VYLAN_RESULT, CanCalResult> cases[] = {
        {VYLAN_SUCCESS, MCAL_OK},
        {VYLAN_RX_TIMEOUT, CAN_RX_TIMEOUT},
        {VYLAN_TX_TIMEOUT, CAN_TX_TIMEOUT},
        {0xE0000003, MCAL_SYS_ERROR},
        {VYLAN_TX_ERROR, MCAL_CAN_TX_ERROR},
        {VYLAN_CONTR_WARN, MCAL_CAN_CONTR_WARN},
        {0xE0000008, MCAL_SYS_ERROR},
        {VYLAN_NO_ID_ENABLED, MCAL_CAN_NO_ID_ENABLED},
        {VYLAN_ID_NOT_ENABLED, MCAL_CAN_ID_NOT_ENABLED},
        {0xE000000C, MCAL_SYS_ERROR},
        {VYLAN_INVALID_FIRMWARE, MCAL_CAN_INVALID_FIRMWARE},
        {VYLAN_INVALID_HARDWARE, MCAL_CAN_INVALID_HARDWARE},
        {VYLAN_PENDING_WRITE, MCAL_SYS_ERROR},
        {VYLAN_INVALID_HANDLE, MCAL_INVALID_HANDLE},
        {VYLAN_NET_NOT_FOUND, MCAL_NET_NOT_FOUND},
        {VYLAN_INVALID_PARAMETER, MCAL_PARA_ERROR},
        {VYLAN_OPERATION_ABORTED, MCAL_OPERATION_ABORTED},
        {VYLAN_INSUFFICIENT_RESOURCES, MCAL_NO_RESOURCES},
        {VYLAN_NOT_SUPPORTED, MCAL_SYS_ERROR},
    };
    for (auto [vylan, expected] : cases) {
        EXPECT_EQ(mapVylanResult(vylan), expected) << std::hex << vylan;
    }
}

}  // namespace
}  // namespace obexa::test
