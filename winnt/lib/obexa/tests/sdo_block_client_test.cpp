// The client calls of block transfers against a scripted server, and the
// CRC routine.

#include "sdo_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace obexa::test {
namespace {

constexpr uint32_t kMux = 0x812080;  // 0x2080 subindex 0x81
// The bytes of kMux in the order they travel, lowest first.
constexpr uint8_t kM0 = 0x80, kM1 = 0x20, kM2 = 0x81;

CMSG answer(std::initializer_list<uint8_t> bytes)
{
    return frameOf(kAnswerId, bytes);
}

uint16_t crcOf(const std::vector<uint8_t>& data)
{
    return canCalCalcCRC(data.data(), int32_t(data.size()), 0);
}

std::vector<uint8_t> abortBytes(uint32_t code)
{
    return {0x80, kM0, kM1, kM2, uint8_t(code), uint8_t(code >> 8), uint8_t(code >> 16), uint8_t(code >> 24)};
}

// Runs the client calls against a ScriptedPeer that listens for kRequestId. The peer replies while
// the client's frame is being sent, so its answers are queued before the client reads.
class BlockClient : public CalClientTest<ScriptedPeer> {
protected:
    BlockClient() : CalClientTest(ScriptedPeer{kRequestId}) { }
    // Keeps the client's frames only, in the order sent. The bus log grows until a reset, so tests
    // that open several handles must allow for earlier frames.
    static std::vector<CMSG> requests()
    {
        std::vector<CMSG> sent;
        for (const CMSG& frame : fakeBus().sent()) {
            if (frame.id == kRequestId) {
                sent.push_back(frame);
            }
        }
        return sent;
    }
};

TEST_F(BlockClient, DownloadOffersSizeAndCrcByTheFlags)
{
    struct Case {
        uint32_t flags;
        std::vector<uint8_t> initiate;
        uint8_t serverAnswer;
        bool crcInEndFrame;
    };
    // The table shows how flags shape the initiate frame: 0x0100 removes bit 0x02 and the size,
    // and 0x0200 adds bit 0x04 to offer a CRC. The end frame carries a CRC only if the server's
    // answer has bit 0x04 too.
    const Case cases[] = {
        {0x0010, {0xC2, kM0, kM1, kM2, 3, 0, 0, 0}, 0xA0, false},
        {0x0110, {0xC0, kM0, kM1, kM2, 0, 0, 0, 0}, 0xA0, false},
        {0x0210, {0xC6, kM0, kM1, kM2, 3, 0, 0, 0}, 0xA4, true},
        {0x0310, {0xC4, kM0, kM1, kM2, 0, 0, 0, 0}, 0xA4, true},
        {0x0210, {0xC6, kM0, kM1, kM2, 3, 0, 0, 0}, 0xA0, false},  // the server does without
    };
    const std::vector<uint8_t> value{0xD1, 0xD2, 0xD3};
    for (const Case& c : cases) {
        // A new peer per case, since matched entries are used up and a failed case could leave
        // some behind.
        server = ScriptedPeer(kRequestId);
        // The mask ignores bits 0x02 and 0x04, so 0xC0, 0xC2, 0xC4 and 0xC6 all get an answer; the
        // exact bytes are compared below.
        server.on(command(0xC0, 0xF9), {answer({c.serverAnswer, kM0, kM1, kM2, 127})})
            .on(command(0x81), {answer({0xA2, 1, 127})})
            .on(command(0xD1), {answer({0xA1})});
        open(c.flags);
        // Frames logged before this mark belong to earlier cases and are cut off before the
        // comparison.
        const size_t first = requests().size();
        ASSERT_EQ(canCalClientBlockDownload(h, kMux, value.data(), 3), MCAL_OK) << c.flags;
        std::vector<CMSG> sent = requests();
        sent.erase(sent.begin(), sent.begin() + ptrdiff_t(first));
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(bytesOf(sent[0]), c.initiate) << c.flags;
        // Three bytes fit one segment: sequence number 1 with the last mark 0x80 gives 0x81.
        EXPECT_EQ(bytesOf(sent[1]), (std::vector<uint8_t>{0x81, 0xD1, 0xD2, 0xD3, 0, 0, 0, 0}));
        const uint16_t crc = c.crcInEndFrame ? crcOf(value) : 0;
        // The last segment has 4 unused bytes, so the end command is 0xC1 | 4 << 2 = 0xD1. The CRC
        // follows, low byte first.
        EXPECT_EQ(bytesOf(sent[2]), (std::vector<uint8_t>{0xD1, uint8_t(crc), uint8_t(crc >> 8), 0, 0, 0, 0, 0}))
            << c.flags;
        EXPECT_EQ(canCalClose(h), MCAL_OK);
        h = nullptr;
    }
}

TEST_F(BlockClient, DownloadRefusesWrongAnswers)
{
    struct Case {
        const char* what;
        CMSG initiateAnswer;
        CMSG endAnswer;
        CanCalResult result;
        uint32_t abortCode;
    };
    // Each case spoils one answer. The first two fail at the initiate step, so the rest of their
    // script is never reached; the second has the right bytes but a length of 5. The last two get
    // through the data and fail at the end frame.
    const Case cases[] = {
        {"normal download answer", answer({0x60, kM0, kM1, kM2}), answer({0xA1}), MCAL_WRONG_SERVER_ANSWER, 0x05040001},
        {"short initiate answer", frameOf(kAnswerId, {0xA0, kM0, kM1, kM2, 127}, 5), answer({0xA1}),
         MCAL_WRONG_SERVER_ANSWER, 0x05040001},
        {"end answered by an acknowledgement", answer({0xA0, kM0, kM1, kM2, 127}), answer({0xA2, 1, 127}),
         MCAL_WRONG_SERVER_ANSWER, 0x05040001},
        {"end answer with a sequence number above the block", answer({0xA0, kM0, kM1, kM2, 127}), answer({0xA1, 128}),
         MCAL_WRONG_SERVER_ANSWER, 0x05040003},
    };
    const std::vector<uint8_t> value{0xD1, 0xD2, 0xD3};
    for (const Case& c : cases) {
        server = ScriptedPeer(kRequestId);
        server.on(command(0xC2), {c.initiateAnswer})
            .on(command(0x81), {answer({0xA2, 1, 127})})
            .on(command(0xD1), {c.endAnswer});
        open(CANCAL_FLAG_SDO_QUEUED);
        EXPECT_EQ(canCalClientBlockDownload(h, kMux, value.data(), 3), c.result) << c.what;
        // The client's last frame must be the abort, with the object's mux and the code that fits
        // the fault.
        EXPECT_EQ(bytesOf(requests().back()), abortBytes(c.abortCode)) << c.what;
        EXPECT_EQ(canCalClose(h), MCAL_OK);
        h = nullptr;
    }
}

TEST_F(BlockClient, UploadWithCrcAcknowledgesAndEnds)
{
    open(CANCAL_FLAG_SDO_QUEUED | CANCAL_FLAG_SDO_CRC);
    const std::vector<uint8_t> value = pattern(15);
    // 15 bytes make three segments of 7, 7 and 1 bytes, numbered 1 to 3.
    std::vector<CMSG> segments = segmentsOf(kAnswerId, value, 0, 1, 3);
    server.on(command(0xA4), {answer({0xC6, kM0, kM1, kM2, 15})})
        .on(command(0xA3), segments)
        .on(command(0xA2), {answer({0xD9, uint8_t(crcOf(value)), uint8_t(crcOf(value) >> 8)})})
        .on(command(0xA1), {});
    std::vector<uint8_t> buf(20);
    // The length goes in as the buffer's capacity and comes back as the number of bytes received.
    int32_t len = 20;
    ASSERT_EQ(canCalClientBlockUpload(h, kMux, buf.data(), &len), MCAL_OK);
    ASSERT_EQ(len, 15);
    buf.resize(15);
    EXPECT_EQ(buf, value);
    const std::vector<CMSG> sent = requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(bytesOf(sent[0]), (std::vector<uint8_t>{0xA4, kM0, kM1, kM2, 127, 0, 0, 0}));
    EXPECT_EQ(bytesOf(sent[1]), (std::vector<uint8_t>{0xA3, 0, 0, 0, 0, 0, 0, 0}));
    // The acknowledgement names segment 3 as the last one received and offers 127 segments for the
    // next block.
    EXPECT_EQ(bytesOf(sent[2]), (std::vector<uint8_t>{0xA2, 3, 127, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytesOf(sent[3]), (std::vector<uint8_t>{0xA1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(BlockClient, UploadAnsweredAsANormalUploadTakesTheHeldAnswer)
{
    open(CANCAL_FLAG_SDO_QUEUED);
    // 0x43 is an expedited answer with all 4 bytes in it, so the client must accept it as the
    // complete upload.
    server.on(command(0xA0), {answer({0x43, kM0, kM1, kM2, 1, 2, 3, 4})});
    uint8_t buf[8] = {};
    int32_t len = 8;
    ASSERT_EQ(canCalClientBlockUpload(h, kMux, buf, &len), MCAL_OK);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(requests().size(), 1u) << "no second request";
}

TEST_F(BlockClient, UploadReportsTheSizeAndGoesOnWithTheHeldAnswer)
{
    open(CANCAL_FLAG_SDO_QUEUED);
    const std::vector<uint8_t> value = pattern(15);
    server.on(command(0xA0), {answer({0xC2, kM0, kM1, kM2, 15})})
        .on(command(0xA3), segmentsOf(kAnswerId, value, 0, 1, 3))
        .on(command(0xA2), {answer({0xD9})});
    std::vector<uint8_t> buf(10);
    int32_t len = 10;
    // The server announces 15 bytes for a buffer of 10. With this flag the client returns the size
    // and leaves the transfer open instead of aborting it.
    ASSERT_EQ(canCalClientBlockUpload(h, kMux | CANCAL_MUX_REPORT_SIZE, buf.data(), &len), MCAL_BUFFER_TOO_SMALL);
    EXPECT_EQ(len, 15);
    EXPECT_EQ(requests().size(), 1u) << "no abort";
    buf.resize(15);
    // len still holds the 15 reported above and now serves as the capacity. The second request is
    // 0xA3, which continues the transfer without a new initiate.
    ASSERT_EQ(canCalClientBlockUpload(h, kMux | CANCAL_MUX_ANSWER_HELD, buf.data(), &len), MCAL_OK);
    EXPECT_EQ(buf, value);
    EXPECT_EQ(requests()[1].data[0], 0xA3);
}

TEST_F(BlockClient, UploadRefusals)
{
    struct Case {
        const char* what;
        CMSG initiateAnswer;
        CanCalResult result;
        uint32_t abortCode;
        int32_t lengthAfter;
    };
    // An announced size of 11 just exceeds the buffer of 10 and sets the length to 0, whereas a
    // wrong answer leaves it at 10.
    const Case cases[] = {
        {"size above the buffer", answer({0xC2, kM0, kM1, kM2, 11}), MCAL_BUFFER_OVERFLOW, 0x05040005, 0},
        {"block download answer", answer({0xA0, kM0, kM1, kM2, 127}), MCAL_WRONG_SERVER_ANSWER, 0x05040001, 10},
    };
    for (const Case& c : cases) {
        server = ScriptedPeer(kRequestId);
        server.on(command(0xA0), {c.initiateAnswer});
        open(CANCAL_FLAG_SDO_QUEUED);
        std::vector<uint8_t> buf(10);
        int32_t len = 10;
        EXPECT_EQ(canCalClientBlockUpload(h, kMux, buf.data(), &len), c.result) << c.what;
        EXPECT_EQ(len, c.lengthAfter) << c.what;
        EXPECT_EQ(bytesOf(requests().back()), abortBytes(c.abortCode)) << c.what;
        EXPECT_EQ(canCalClose(h), MCAL_OK);
        h = nullptr;
    }
}

// Without the queued flag both block calls are refused before any frame is sent; the CRC flag
// makes no difference.
TEST_F(BlockClient, BlockCallsNeedBlockQueues)
{
    open(CANCAL_FLAG_SDO | CANCAL_FLAG_SDO_CRC);
    uint8_t buf[8] = {};
    int32_t len = 8;
    EXPECT_EQ(canCalClientBlockDownload(h, kMux, buf, 8), MCAL_NOT_SUPPORTED);
    EXPECT_EQ(canCalClientBlockUpload(h, kMux, buf, &len), MCAL_NOT_SUPPORTED);
    EXPECT_TRUE(fakeBus().sent().empty());
}

TEST(BlockCrc, CheckValueChainingAndTheBitwiseDefinition)
{
    const char* check = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(check);
    EXPECT_EQ(canCalCalcCRC(bytes, 9, 0), 0x31C3);
    // A length of 0 or less returns the start value unchanged.
    EXPECT_EQ(canCalCalcCRC(bytes, 0, 0x1234), 0x1234);
    EXPECT_EQ(canCalCalcCRC(bytes, -1, 0x1234), 0x1234);
    // The result over the first 4 bytes is the start value for the other 5, so a CRC can be built
    // up in pieces.
    EXPECT_EQ(canCalCalcCRC(bytes + 4, 5, canCalCalcCRC(bytes, 4, 0)), 0x31C3);

    // The table against the polynomial applied bit by bit.
    const auto bitwise = [](const std::vector<uint8_t>& data, uint16_t crc) {
        for (uint8_t byte : data) {
            crc ^= uint16_t(byte << 8);
            for (int bit = 0; bit < 8; ++bit) {
                // When the top bit is shifted out, the polynomial is applied: 0x8000 becomes
                // 0x1021. The cast drops the bit above 16.
                crc = (crc & 0x8000) ? uint16_t(crc << 1 ^ 0x1021) : uint16_t(crc << 1);
            }
        }
        return crc;
    };
    // Each run draws a new seed, and a failure prints it so the same data can be generated again.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 299, so empty input can occur, and the random start value tests
        // chaining as well.
        std::vector<uint8_t> data(random() % 300);
        for (uint8_t& byte : data) {
            byte = uint8_t(random());
        }
        const auto start = uint16_t(random());
        ASSERT_EQ(canCalCalcCRC(data.data(), int32_t(data.size()), start), bitwise(data, start)) << "seed " << seed;
    }
}

}  // namespace
}  // namespace obexa::test
