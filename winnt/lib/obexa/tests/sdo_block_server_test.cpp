// The server calls of block transfers against a scripted client: blocks
// sized and repeated as the acknowledgements ask, the end frame and its CRC.

#include "obexa/obexa.h"
#include "sdo_server_fixture.h"

#include <vector>

namespace obexa::test {
namespace {

constexpr uint8_t kM0 = SdoServerTest::kMux0, kM1 = SdoServerTest::kMux1, kM2 = SdoServerTest::kMux2;
constexpr uint32_t kBlockFlags = CANCAL_FLAG_SDO_QUEUED | CANCAL_FLAG_SDO_CRC;

// Uses the library's own routine over the whole value at once. The tests therefore check which
// bytes enter the CRC of a transfer, not the algorithm.
uint16_t crcOf(const std::vector<uint8_t>& data)
{
    return canCalCalcCRC(data.data(), int32_t(data.size()), 0);
}

// good is the last segment received in order, blockSize the number of segments the next block may
// have. Neither is checked, which lets the tests build bad values such as 0 and 128.
CMSG acknowledge(int good, int blockSize)
{
    return SdoServerTest::request({0xA2, uint8_t(good), uint8_t(blockSize)});
}

// Bits 2 to 4 hold the number of unused bytes in the last segment: 7 used bytes give 0xC1, and 1
// used byte gives 0xC1 | 6 << 2 = 0xD9. The CRC follows low byte first.
CMSG endFrame(int lastBytes, uint16_t crc)
{
    return SdoServerTest::request({uint8_t(0xC1 | (7 - lastBytes) << 2), uint8_t(crc), uint8_t(crc >> 8)});
}

class BlockServerSending : public SdoServerTest {
protected:
    // The client asks for a block upload; the server sends value.
    CanCalResult serve(const std::vector<uint8_t>& value, uint8_t requestCommand = 0xA4)
    {
        // The client's script must be set up before this, as the answers it gives are needed
        // during the download call. Command 0xA4 offers the CRC and 0xA0 does not; 127 is the
        // block size the client asks for.
        deliver(request({requestCommand, kM0, kM1, kM2, 127}));
        waitFor(3);
        return canCalServerBlockDownload(h, value.data(), int32_t(value.size()));
    }
};

// 700 bytes are exactly 100 segments of 7, which fit into one block of 127. The last one is 100 |
// 0x80 = 0xE4, and as it is full the end frame is a plain 0xC1.
TEST_F(BlockServerSending, SevenHundredBytesGoAsOneBlockOfHundredSegments)
{
    open(kBlockFlags);
    const std::vector<uint8_t> value = pattern(700);
    client.on(command(0xC6), {request({0xA3})})
        .on(command(0xE4), {acknowledge(100, 127)})
        .on(command(0xC1), {request({0xA1})});
    ASSERT_EQ(serve(value), MCAL_OK);
    const std::vector<CMSG> sent = answers();
    // The initiate answer, 100 segments and the end frame.
    ASSERT_EQ(sent.size(), 102u);
    EXPECT_EQ(bytesOf(sent[0]), (std::vector<uint8_t>{0xC6, kM0, kM1, kM2, 0xBC, 0x02, 0, 0}));
    // Segment i carries the bytes from (i - 1) * 7 up to i * 7, so segment 100 holds bytes 693 to
    // 699.
    for (size_t i = 1; i <= 100; ++i) {
        EXPECT_EQ(sent[i].data[0], i < 100 ? i : 0xE4) << i;
        EXPECT_EQ(sent[i].len, 8);
        EXPECT_EQ(std::vector<uint8_t>(sent[i].data + 1, sent[i].data + 8),
                  std::vector<uint8_t>(value.begin() + ptrdiff_t((i - 1) * 7), value.begin() + ptrdiff_t(i * 7)));
    }
    const uint16_t crc = crcOf(value);
    EXPECT_EQ(bytesOf(sent[101]), (std::vector<uint8_t>{0xC1, uint8_t(crc), uint8_t(crc >> 8), 0, 0, 0, 0, 0}));
    EXPECT_TRUE(client.finished());
}

// The handle has the CRC enabled, but the request 0xA0 does not offer it. The server must then
// answer 0xC2 without bit 0x04 and leave the CRC bytes of the end frame zero.
TEST_F(BlockServerSending, FifteenBytesEndWithOneByteAndNoCrcUnlessOffered)
{
    open(kBlockFlags);
    const std::vector<uint8_t> value = pattern(15);
    client.on(command(0xC2), {request({0xA3})})
        .on(command(0x83), {acknowledge(3, 127)})
        .on(command(0xD9), {request({0xA1})});
    ASSERT_EQ(serve(value, 0xA0), MCAL_OK);
    const std::vector<CMSG> sent = answers();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(bytesOf(sent[0]), (std::vector<uint8_t>{0xC2, kM0, kM1, kM2, 15, 0, 0, 0}));
    EXPECT_EQ(sent[1].data[0], 0x01);
    EXPECT_EQ(sent[2].data[0], 0x02);
    EXPECT_EQ(bytesOf(sent[3]), (std::vector<uint8_t>{0x83, value[14], 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytesOf(sent[4]), (std::vector<uint8_t>{0xD9, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(BlockServerSending, PartialAcknowledgementRepeatsTheRest)
{
    open(kBlockFlags);
    const std::vector<uint8_t> value = pattern(700);
    // The first block of 100 is acknowledged up to 50; the second block
    // carries segments 51 to 100 as 1 to 50.
    client.on(command(0xC6), {request({0xA3})})
        .on(command(0xE4), {acknowledge(50, 127)})
        .on(command(0xB2), {acknowledge(50, 127)})
        .on(command(0xC1), {request({0xA1})});
    ASSERT_EQ(serve(value), MCAL_OK);
    const std::vector<CMSG> sent = answers();
    ASSERT_EQ(sent.size(), 1u + 100 + 50 + 1);
    // Index 0 is the initiate answer and 1 to 100 are the first block. With 50 segments
    // acknowledged, the repeat starts at byte 50 * 7 = 350 and is numbered from 1 again.
    const CMSG& repeated = sent[101];
    EXPECT_EQ(repeated.data[0], 0x01);
    EXPECT_EQ(std::vector<uint8_t>(repeated.data + 1, repeated.data + 8),
              std::vector<uint8_t>(value.begin() + 350, value.begin() + 357));
    const uint16_t crc = crcOf(value);
    EXPECT_EQ(bytesOf(sent.back()), (std::vector<uint8_t>{0xC1, uint8_t(crc), uint8_t(crc >> 8), 0, 0, 0, 0, 0}))
        << "every byte counts once in the CRC";
}

// The bad frame arrives in place of the first block's acknowledgement. A block size must lie in 1
// to 127, and the acknowledged number must not exceed the size of the block just sent.
TEST_F(BlockServerSending, WrongAcknowledgementsAreAborted)
{
    struct Case {
        const char* what;
        CMSG ack;
        CanCalResult result;
        // Empty when the client itself aborts, since the server then sends no abort of its own.
        std::optional<uint32_t> abortCode;
    };
    const Case cases[] = {
        {"block size 0 for the next block", acknowledge(127, 0), MCAL_WRONG_SERVER_ANSWER, 0x05040002},
        {"block size 128 for the next block", acknowledge(127, 128), MCAL_WRONG_SERVER_ANSWER, 0x05040002},
        {"sequence number above the block size", acknowledge(128, 127), MCAL_WRONG_SERVER_ANSWER, 0x05040003},
        {"no acknowledgement", request({0xA1}), MCAL_WRONG_SERVER_ANSWER, 0x05040001},
        {"client aborts", request({0x80, kM0, kM1, kM2, 0x04, 0x00, 0x04, 0x05}), ABORT, std::nullopt},
    };
    // 200 segments, so the first block ends with segment 127 without the end bit, and the script
    // can match it as command 127.
    const std::vector<uint8_t> value = pattern(1400);  // two blocks
    for (const Case& c : cases) {
        // A fresh peer drops steps an earlier case has left unused.
        client = ScriptedPeer(kAnswerId);
        client.on(command(0xC6), {request({0xA3})}).on(command(127), {c.ack});
        open(kBlockFlags);
        EXPECT_EQ(serve(value), c.result) << c.what;
        EXPECT_EQ(abortSent(), c.abortCode) << c.what;
        EXPECT_EQ(canCalClose(h), MCAL_OK);
        h = nullptr;
    }
}

TEST_F(BlockServerSending, SilentClientTimesOut)
{
    open(kBlockFlags);
    // The script ends after the start frame, so the segments go out and their acknowledgement
    // never comes.
    client.on(command(0xC6), {request({0xA3})});
    EXPECT_EQ(serve(pattern(100)), CAN_RX_TIMEOUT);
    EXPECT_EQ(abortSent(), 0x05040000u);
}

TEST_F(BlockServerSending, StartFrameMustFollowTheAnswer)
{
    open(kBlockFlags);
    // 0xA1 comes where the start frame 0xA3 is due, which ends the transfer with a command error.
    client.on(command(0xC6), {request({0xA1})});
    EXPECT_EQ(serve(pattern(100)), MCAL_WRONG_SERVER_ANSWER);
    EXPECT_EQ(abortSent(), 0x05040001u);
}

class BlockServerReceiving : public SdoServerTest {
protected:
    // The client starts a block download of size bytes, offering the CRC.
    void initiate(size_t size)
    {
        deliver(request({0xC6, kM0, kM1, kM2, uint8_t(size), uint8_t(size >> 8)}));
        waitFor(2);
    }
    CanCalResult receive(std::vector<uint8_t>& buf)
    {
        // len carries the capacity in and the received length out. The buffer is cut to that
        // length only on success, so after a failure it keeps its full size for the caller to
        // inspect.
        int32_t len = int32_t(buf.size());
        const CanCalResult result = canCalServerBlockUpload(h, buf.data(), &len);
        if (result == MCAL_OK) {
            buf.resize(size_t(len));
        }
        return result;
    }
    static std::vector<CMSG> acknowledgements()
    {
        std::vector<CMSG> acks;
        for (const CMSG& frame : answers()) {
            if (frame.data[0] == 0xA2) {
                acks.push_back(frame);
            }
        }
        return acks;
    }
};

// Segment 3 is missing, so 4 is discarded although it has the end bit. The server acknowledges 2
// and asks for blocks of 2; the client goes on from byte 14 with the numbers 1 and 2.
TEST_F(BlockServerReceiving, SequenceGapIsAcknowledgedAndRepeated)
{
    open(kBlockFlags);
    const std::vector<uint8_t> value = pattern(28);  // four segments
    const std::vector<CMSG> all = segmentsOf(kRequestId, value, 0, 1, 4);
    // The two steps for 0xA2 are used in order, first for the gap and then for the completed
    // block. The empty step for 0xA1 makes finished() depend on the server's closing frame.
    client.on(command(0xA4), {all[0], all[1], all[3]})
        .on(command(0xA2), segmentsOf(kRequestId, value, 14, 1, 2))
        .on(command(0xA2), {endFrame(7, crcOf(value))})
        .on(command(0xA1), {});
    initiate(value.size());
    std::vector<uint8_t> buf(64);
    ASSERT_EQ(receive(buf), MCAL_OK);
    EXPECT_EQ(buf, value);
    const std::vector<CMSG> acks = acknowledgements();
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_EQ(bytesOf(acks[0]), (std::vector<uint8_t>{0xA2, 2, 2, 0, 0, 0, 0, 0})) << "1, 2, 4: two in order";
    EXPECT_EQ(bytesOf(acks[1]), (std::vector<uint8_t>{0xA2, 2, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytesOf(answers()[0]), (std::vector<uint8_t>{0xA4, kM0, kM1, kM2, 127, 0, 0, 0}));
    EXPECT_TRUE(client.finished());
}

// Only segment 2 arrives, so nothing is in order and the server acknowledges 0. Taking the count
// in order as the next block size, as after a later gap, would give the invalid size 0, so it
// stays at 127.
TEST_F(BlockServerReceiving, GapAtTheStartOfABlockKeepsTheBlockSize)
{
    open(kBlockFlags);
    const std::vector<uint8_t> value = pattern(14);
    const std::vector<CMSG> all = segmentsOf(kRequestId, value, 0, 1, 2);
    client.on(command(0xA4), {all[1]}).on(command(0xA2), all).on(command(0xA2), {endFrame(7, crcOf(value))});
    initiate(value.size());
    std::vector<uint8_t> buf(14);
    ASSERT_EQ(receive(buf), MCAL_OK);
    EXPECT_EQ(buf, value);
    EXPECT_EQ(bytesOf(acknowledgements()[0]), (std::vector<uint8_t>{0xA2, 0, 127, 0, 0, 0, 0, 0}));
}

TEST_F(BlockServerReceiving, CrcCoversTheDataAndNotThePadding)
{
    struct Case {
        const char* what;
        uint32_t flags;
        bool wrongCrc;
        CanCalResult result;
        std::optional<uint32_t> abortCode;
    };
    const Case cases[] = {
        {"right CRC", kBlockFlags, false, MCAL_OK, std::nullopt},
        {"wrong CRC", kBlockFlags, true, MCAL_CRC_ERROR, 0x05040004},
        {"wrong CRC, not agreed", CANCAL_FLAG_SDO_QUEUED, true, MCAL_OK, std::nullopt},
    };
    const std::vector<uint8_t> value = pattern(15);
    for (const Case& c : cases) {
        std::vector<CMSG> segments = segmentsOf(kRequestId, value, 0, 1, 3);
        // Byte 0 is the sequence number and byte 1 the single byte of data, so bytes 2 to 7 are
        // padding. Filling them with 0xEE would change the CRC if they were counted.
        std::fill_n(&segments[2].data[2], 6, 0xEE);  // padding after the one byte of the last segment
        const uint16_t crc = crcOf(value) ^ (c.wrongCrc ? 0x0100 : 0);
        client = ScriptedPeer(kAnswerId);
        // The mask lets one script serve both answers, 0xA4 with the CRC agreed and 0xA0 without
        // it.
        client.on(command(0xA0, 0xFB), segments).on(command(0xA2), {endFrame(1, crc)});
        open(c.flags);
        initiate(value.size());
        // Marks where this case's answers start, so that the initiate answer can be found below.
        const size_t first = answers().size();
        std::vector<uint8_t> buf(15);
        EXPECT_EQ(receive(buf), c.result) << c.what;
        // Holds for the wrong CRC too: the data are already in the buffer when the end frame is
        // checked.
        EXPECT_EQ(buf, value) << c.what;
        EXPECT_EQ(abortSent(), c.abortCode) << c.what;
        EXPECT_EQ(answers().back().data[0], c.abortCode ? 0x80 : 0xA1) << c.what;
        EXPECT_EQ(answers()[first].data[0], c.flags & CANCAL_FLAG_SDO_CRC ? 0xA4 : 0xA0) << c.what;
        EXPECT_EQ(canCalClose(h), MCAL_OK);
        h = nullptr;
    }
}

// The value has 15 bytes in three segments. A capacity of 10 is exceeded within the second
// segment; 14 is filled exactly by two, and the one byte of the third no longer fits.
TEST_F(BlockServerReceiving, ProtocolFaultsAreAborted)
{
    const std::vector<uint8_t> value = pattern(15);
    struct Case {
        const char* what;
        size_t capacity;
        CMSG afterAck;
        CanCalResult result;
        uint32_t abortCode;
    };
    const Case cases[] = {
        {"data beyond the buffer", 10, endFrame(1, 0), MCAL_BUFFER_OVERFLOW, 0x05040005},
        {"last byte beyond the buffer", 14, endFrame(1, 0), MCAL_BUFFER_OVERFLOW, 0x05040005},
        {"no end frame", 15, request({0xA1}), MCAL_WRONG_BLOCK_END, 0x05040001},
    };
    for (const Case& c : cases) {
        client = ScriptedPeer(kAnswerId);
        client.on(command(0xA4), segmentsOf(kRequestId, value, 0, 1, 3)).on(command(0xA2), {c.afterAck});
        open(CANCAL_FLAG_SDO_QUEUED | CANCAL_FLAG_SDO_CRC);
        initiate(value.size());
        std::vector<uint8_t> buf(c.capacity);
        EXPECT_EQ(receive(buf), c.result) << c.what;
        EXPECT_EQ(abortSent(), c.abortCode) << c.what;
        EXPECT_EQ(canCalClose(h), MCAL_OK);
        h = nullptr;
    }
}

TEST_F(BlockServerReceiving, SilentClientTimesOut)
{
    open(kBlockFlags);
    const std::vector<uint8_t> value = pattern(28);
    // Only two of the four segments come and neither has the end bit, so the server is left
    // waiting inside the block.
    client.on(command(0xA4), segmentsOf(kRequestId, value, 0, 1, 2));
    initiate(value.size());
    std::vector<uint8_t> buf(28);
    EXPECT_EQ(receive(buf), CAN_RX_TIMEOUT);
    EXPECT_EQ(abortSent(), 0x05040000u);
}

// Kind 3 belongs to canCalServerBlockDownload and kind 2 to canCalServerBlockUpload. Calling the
// other one is refused without a frame, and the handle can still take in the next request.
TEST_F(BlockServerReceiving, HeldRequestMustBeOfItsKind)
{
    open(kBlockFlags);
    std::vector<uint8_t> buf(8);
    int32_t len = 8;
    deliver(request({0xA4, kM0, kM1, kM2, 127}));
    waitFor(3);
    EXPECT_EQ(canCalServerBlockUpload(h, buf.data(), &len), MCAL_WRONG_CLIENT_REQUEST);
    deliver(request({0xC6, kM0, kM1, kM2, 8}));
    waitFor(2);
    EXPECT_EQ(canCalServerBlockDownload(h, buf.data(), 8), MCAL_WRONG_CLIENT_REQUEST);
    EXPECT_TRUE(answers().empty()) << "no answer and no abort";
}

}  // namespace
}  // namespace obexa::test
