/*
 * Runs canCalClientUpload, the client side of an SDO read, against a scripted server on an
 * in-process bus and checks the result code, the length, the buffer and the frames sent. A test
 * scripts an object or an answer, opens a handle, makes the call and then reads the server's log
 * of requests and its last abort. Request 0 of that log is the initiate, so segment requests start
 * at index 1. The later tests install a consumer callback that takes the data piece by piece in
 * place of a buffer.
 */
#include "sdo_fixture.h"

#include <vector>

namespace obexa::test {
namespace {

constexpr uint16_t kIndex = 0x2000;
constexpr uint8_t kSub = 1;
// The shift binds tighter than the or, so this is 0x2000 | 0x10000 = 0x012000. Its low three
// bytes, lowest first, are the 0x00, 0x20, 0x01 expected in bytes 1 to 3 of a frame.
constexpr uint32_t kMux = kIndex | kSub << 16;

using SdoClientUpload = SdoClientTest;

TEST_F(SdoClientUpload, ExpeditedObjectsOfOneToFourBytes)
{
    open();
    for (size_t size = 1; size <= 4; ++size) {
        server.setObject(kIndex, kSub, pattern(size));
        // Eight filled bytes leave room behind even a 4-byte object, so a stray write shows up at
        // buf[size].
        std::vector<uint8_t> buf(8, 0xEE);
        int32_t len = 8;
        ASSERT_EQ(canCalClientUpload(h, kMux, buf.data(), &len), MCAL_OK) << size;
        EXPECT_EQ(len, int32_t(size));
        EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + len), pattern(size));
        EXPECT_EQ(buf[size], 0xEE) << "nothing written past the object";
    }
    const CMSG& initiate = server.requests().front();
    EXPECT_EQ(initiate.len, 8);
    EXPECT_EQ(std::vector<uint8_t>(initiate.data, initiate.data + 8),
              (std::vector<uint8_t>{0x40, 0x00, 0x20, 0x01, 0, 0, 0, 0}));
}

TEST_F(SdoClientUpload, SegmentedObjectAlternatesTheToggle)
{
    open();
    server.setObject(kIndex, kSub, pattern(100));
    std::vector<uint8_t> buf(128);
    int32_t len = 128;
    ASSERT_EQ(canCalClientUpload(h, kMux, buf.data(), &len), MCAL_OK);
    ASSERT_EQ(len, 100);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 100), pattern(100));
    int32_t count = 0;
    ASSERT_EQ(canCalGetByteCount(h, &count), MCAL_OK);
    EXPECT_EQ(count, 100);
    // 100 bytes: 15 segments, requested 0x60, 0x70, 0x60 ...
    ASSERT_EQ(server.requests().size(), 16u);
    // Odd indices ask with the toggle clear, even ones with it set. The 16 requests are one
    // initiate, 14 segments of 7 bytes and one of 2.
    for (size_t i = 1; i < server.requests().size(); ++i) {
        EXPECT_EQ(server.requests()[i].data[0], (i % 2) ? 0x60 : 0x70) << i;
        EXPECT_EQ(server.requests()[i].len, 8);
    }
    EXPECT_FALSE(server.lastAbortReceived());
}

// The flag cuts only the segment requests down to their command byte; the initiate keeps 8 bytes.
// The object arrives as 7 + 7 + 6 bytes and fills the buffer exactly, so whole vectors can be
// compared.
TEST_F(SdoClientUpload, ShortSegmentRequestsWithFlag0800)
{
    open(CANCAL_FLAG_SDO | CANCAL_FLAG_SDO_SHORT_SEGMENT_REQUEST);
    server.setObject(kIndex, kSub, pattern(20));
    std::vector<uint8_t> buf(20);
    int32_t len = 20;
    ASSERT_EQ(canCalClientUpload(h, kMux, buf.data(), &len), MCAL_OK);
    EXPECT_EQ(buf, pattern(20));
    EXPECT_EQ(server.requests()[0].len, 8);
    for (size_t i = 1; i < server.requests().size(); ++i) {
        EXPECT_EQ(server.requests()[i].len, 1);
    }
}

TEST_F(SdoClientUpload, BufferTooSmallForExpeditedData)
{
    open();
    server.setObject(kIndex, kSub, pattern(4));
    // An expedited answer already carries its data, so asking for a size report changes nothing: 4
    // bytes for a buffer of 3 overflow and abort either way.
    for (uint32_t reportSize : {0u, CANCAL_MUX_REPORT_SIZE}) {
        uint8_t buf[3] = {};
        int32_t len = 3;
        EXPECT_EQ(canCalClientUpload(h, kMux | reportSize, buf, &len), MCAL_BUFFER_OVERFLOW);
        EXPECT_EQ(len, 0);
        EXPECT_EQ(server.lastAbortReceived(), 0x05040005u);
    }
}

TEST_F(SdoClientUpload, AnnouncedSizeAboveTheBufferAborts)
{
    open();
    server.setObject(kIndex, kSub, pattern(100));
    std::vector<uint8_t> buf(50);
    int32_t len = 50;
    EXPECT_EQ(canCalClientUpload(h, kMux, buf.data(), &len), MCAL_BUFFER_OVERFLOW);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(server.lastAbortReceived(), 0x05040005u);
    // The abort must name the object it ends, so the multiplexer bytes follow the command byte
    // 0x80.
    const CMSG& abort = server.requests().back();
    EXPECT_EQ(std::vector<uint8_t>(abort.data, abort.data + 4), (std::vector<uint8_t>{0x80, 0x00, 0x20, 0x01}));
}

// With the report flag, a buffer that is too small does not end the transfer: the call returns the
// needed size, 100, and sends no abort. The second call picks up the initiate answer already
// received and goes straight to the segments.
TEST_F(SdoClientUpload, SizeReportThenContinueOnTheHeldAnswer)
{
    open();
    server.setObject(kIndex, kSub, pattern(100));
    std::vector<uint8_t> small(50);
    int32_t len = 50;
    ASSERT_EQ(canCalClientUpload(h, kMux | CANCAL_MUX_REPORT_SIZE, small.data(), &len), MCAL_BUFFER_TOO_SMALL);
    EXPECT_EQ(len, 100);
    EXPECT_FALSE(server.lastAbortReceived());

    std::vector<uint8_t> buf(100);
    len = 100;
    ASSERT_EQ(canCalClientUpload(h, kMux | CANCAL_MUX_ANSWER_HELD, buf.data(), &len), MCAL_OK);
    EXPECT_EQ(len, 100);
    EXPECT_EQ(buf, pattern(100));
    // Segment requests 0x60 and 0x70 both mask to class 0x60, so only initiates are counted here.
    EXPECT_EQ(requestsOfClass(0x40), 1u) << "no second initiate request";
}

TEST_F(SdoClientUpload, ServerAbortIsReportedWithItsCode)
{
    open();
    server.abortEveryTransfer(0x06090011);
    uint8_t buf[8];
    int32_t len = 8;
    EXPECT_EQ(canCalClientUpload(h, kMux, buf, &len), ABORT);
    uint32_t code = 0;
    EXPECT_EQ(canCalGetAbortCode(h, &code), MCAL_OK);
    EXPECT_EQ(code, 0x06090011u);
    EXPECT_EQ(server.requests().size(), 1u) << "no abort frame answers an abort";
}

TEST_F(SdoClientUpload, AbortCodeAfterANormalAnswerIsAbsent)
{
    open();
    server.setObject(kIndex, kSub, pattern(2));
    uint8_t buf[8];
    int32_t len = 8;
    ASSERT_EQ(canCalClientUpload(h, kMux, buf, &len), MCAL_OK);
    // A recognisable value shows that the call leaves the output alone when there is no code to
    // report.
    uint32_t code = 0x12345678;
    EXPECT_EQ(canCalGetAbortCode(h, &code), MCAL_NO_ABORT_CODE);
    EXPECT_EQ(code, 0x12345678u);
}

TEST_F(SdoClientUpload, ToggleNotAlternatedOnTheSecondSegment)
{
    open();
    server.setObject(kIndex, kSub, pattern(30));
    // Segments count from 0 here, so this spoils the answer to the request with index 2.
    server.flipToggleOfSegment(1);
    std::vector<uint8_t> buf(30);
    int32_t len = 30;
    EXPECT_EQ(canCalClientUpload(h, kMux, buf.data(), &len), MCAL_TOGGLE_ERROR);
    EXPECT_EQ(server.lastAbortReceived(), 0x05030000u);
    EXPECT_EQ(server.requests()[2].data[0], 0x70) << "the second segment request carries the toggle";
}

TEST_F(SdoClientUpload, SilentServerTimesOut)
{
    open();
    for (size_t silentFrom : {0u, 2u}) {  // the initiate request, then a segment request
        // Replacing the server in place works because the bus callback reads the fixture's member
        // on each frame. The handle stays open, so the second pass also shows that it can be used
        // again after a timeout.
        server = ScriptedSdoServer(kRequestId, kAnswerId);
        server.setObject(kIndex, kSub, pattern(30));
        server.silentFrom(silentFrom);
        std::vector<uint8_t> buf(30);
        int32_t len = 30;
        const int64_t before = fakeBus().elapsedMs();
        EXPECT_EQ(canCalClientUpload(h, kMux, buf.data(), &len), CAN_RX_TIMEOUT) << silentFrom;
        // The difference must be exactly one receive timeout, which rules out a silent retry.
        EXPECT_EQ(fakeBus().elapsedMs() - before, kRxTimeoutMs);
        EXPECT_EQ(server.lastAbortReceived(), 0x05040000u) << silentFrom;
    }
}

TEST_F(SdoClientUpload, WrongAnswersAreRefusedWithAnAbort)
{
    struct Case {
        const char* what;
        size_t request;
        ScriptedAnswer answer;
        uint32_t flags;
        CanCalResult result;
    };
    // The number after the bytes is the frame length. 0x4B announces two data bytes and so needs 4
    // + 2 = 6 bytes, one more than the 5 sent; 0x41 needs all 8 for its four size bytes. The short
    // answer flag does not excuse either.
    const Case cases[] = {
        {"initiate answered as a download", 0, {{0x60, 0x00, 0x20, 0x01}}, CANCAL_FLAG_SDO, MCAL_WRONG_SERVER_ANSWER},
        {"segment answered as an initiate", 1, {{0x40}}, CANCAL_FLAG_SDO, MCAL_WRONG_CLIENT_REQUEST},
        {"short expedited answer", 0, {{0x4F, 0x00, 0x20, 0x01, 9}, 5}, CANCAL_FLAG_SDO, MCAL_WRONG_SERVER_ANSWER},
        {"short answer, two bytes announced",
         0,
         {{0x4B, 0x00, 0x20, 0x01, 9, 9}, 5},
         CANCAL_FLAG_SDO | CANCAL_FLAG_SDO_SHORT_ANSWERS,
         MCAL_WRONG_SERVER_ANSWER},
        {"short segmented answer",
         0,
         {{0x41, 0x00, 0x20, 0x01, 30}, 7},
         CANCAL_FLAG_SDO | CANCAL_FLAG_SDO_SHORT_ANSWERS,
         MCAL_WRONG_SERVER_ANSWER},
    };
    for (const Case& c : cases) {
        server = ScriptedSdoServer(kRequestId, kAnswerId);
        server.setObject(kIndex, kSub, pattern(30));
        server.answerRequest(c.request, c.answer);
        open(c.flags);
        std::vector<uint8_t> buf(30);
        int32_t len = 30;
        EXPECT_EQ(canCalClientUpload(h, kMux, buf.data(), &len), c.result) << c.what;
        EXPECT_EQ(server.lastAbortReceived(), 0x05040001u) << c.what;
        EXPECT_EQ(canCalClose(h), MCAL_OK);
        // Cleared so that TearDown does not close the handle a second time.
        h = nullptr;
    }
}

TEST_F(SdoClientUpload, ShortExpeditedAnswerAcceptedWithFlag0400)
{
    // 0x4F announces one data byte, so 4 + 1 = 5 bytes hold the whole answer. No object is set, as
    // the scripted frame supplies everything.
    server.answerRequest(0, ScriptedAnswer{{0x4F, 0x00, 0x20, 0x01, 0x5A}, 5});
    open(CANCAL_FLAG_SDO | CANCAL_FLAG_SDO_SHORT_ANSWERS);
    uint8_t buf[4] = {};
    int32_t len = 4;
    ASSERT_EQ(canCalClientUpload(h, kMux, buf, &len), MCAL_OK);
    EXPECT_EQ(len, 1);
    EXPECT_EQ(buf[0], 0x5A);
}

TEST_F(SdoClientUpload, SegmentsBeyondTheBufferAbort)
{
    // Announced without a size, the data only show their length as they come.
    server.setObject(kIndex, kSub, pattern(30));
    server.announceNoSize();
    open();
    std::vector<uint8_t> buf(20);
    int32_t len = 20;
    EXPECT_EQ(canCalClientUpload(h, kMux, buf.data(), &len), MCAL_BUFFER_OVERFLOW);
    EXPECT_EQ(len, 20) << "the length is only cleared before the segments";
    EXPECT_EQ(server.lastAbortReceived(), 0x05040005u);
    // Two segments fit, 7 + 7 = 14 bytes; the third would reach 21 in a buffer of 20 and is
    // refused. What was stored before stays in the buffer.
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 14), std::vector<uint8_t>(pattern(14)));
}

struct ConsumerLog {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> pieces;
    // The number of pieces taken so far at which consume refuses; -1 never matches a count.
    int refuseAtPiece = -1;
};

// Returns nonzero to refuse. The check comes before the logging, so a refused piece leaves no
// trace in the log.
int consume(const uint8_t* bytes, int32_t count, void* user)
{
    auto* log = static_cast<ConsumerLog*>(user);
    if (int(log->pieces.size()) == log->refuseAtPiece) {
        return 1;
    }
    log->pieces.push_back(count);
    log->bytes.insert(log->bytes.end(), bytes, bytes + count);
    return 0;
}

TEST_F(SdoClientUpload, ConsumerTakesEveryPieceInsteadOfTheBuffer)
{
    open();
    server.setObject(kIndex, kSub, pattern(17));
    ConsumerLog log;
    ASSERT_EQ(canCalInstallConsumerHandler(h, consume, &log), MCAL_OK);
    int32_t len = 17;
    ASSERT_EQ(canCalClientUpload(h, kMux, nullptr, &len), MCAL_OK);
    EXPECT_EQ(len, 17);
    EXPECT_EQ(log.bytes, pattern(17));
    EXPECT_EQ(log.pieces, (std::vector<int32_t>{7, 7, 3}));

    // The bounds are still those of the buffer the caller announced.
    len = 16;
    EXPECT_EQ(canCalClientUpload(h, kMux, nullptr, &len), MCAL_BUFFER_OVERFLOW);
}

TEST_F(SdoClientUpload, ConsumerRefusingTheFirstSegmentEndsTheUpload)
{
    open();
    server.setObject(kIndex, kSub, pattern(17));
    // Refuses at piece 0, the first one offered.
    ConsumerLog log{{}, {}, 0};
    ASSERT_EQ(canCalInstallConsumerHandler(h, consume, &log), MCAL_OK);
    int32_t len = 17;
    EXPECT_EQ(canCalClientUpload(h, kMux, nullptr, &len), MCAL_HANDLER_REFUSED);
    EXPECT_EQ(server.lastAbortReceived(), 0x080000FFu);
}

}  // namespace
}  // namespace obexa::test
