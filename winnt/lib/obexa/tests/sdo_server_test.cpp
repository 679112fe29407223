/*
 * Tests the server side of SDO transfers: a client frame is put on the bus, a wait call classifies
 * it and the handle holds the object, then a second call carries out the transfer. The names
 * follow the server's view, so canCalServerUpload takes the data of a client's download and
 * canCalServerDownload sends the data for a client's upload. The scripted client replies to the
 * frames the server sends, so its replies must be set up before the transfer call. Results are
 * checked through return codes, lengths and the frames sent under the answer identifier.
 */
#include "sdo_server_fixture.h"

#include <vector>

namespace obexa::test {
namespace {

using SdoServerWait = SdoServerTest;
using SdoServerUpload = SdoServerTest;
using SdoServerDownload = SdoServerTest;

// Bytes 1 to 3 of a frame, lowest first, which make up kMux, 0x812080. Two of them have the top
// bit set, so a sign-extended byte would spoil the comparison with kMux.
constexpr uint8_t kM0 = SdoServerTest::kMux0, kM1 = SdoServerTest::kMux1, kM2 = SdoServerTest::kMux2;

TEST_F(SdoServerWait, RequestKindsWithTheirSizesAndData)
{
    struct Case {
        const char* what;
        CMSG request;
        int32_t kind;
        int32_t length;
        std::vector<uint8_t> data;
    };
    // For expedited downloads the command byte gives the size: 0x2B leaves 2 of 4 bytes unused, so
    // the length is 2. 0x22 gives no size, so the length is 0 and all four bytes are handed over.
    // The block size bytes 0xBC, 0x02 read as 0x02BC = 700, but count only when the command marks
    // them as a size, as 0xC6 does and 0xC4 does not.
    const Case cases[] = {
        {"expedited download of 2 bytes",
         request({0x2B, kM0, kM1, kM2, 0xA1, 0xA2, 0xEE, 0xEE}),
         0x100,
         2,
         {0xA1, 0xA2}},
        {"expedited download without size", request({0x22, kM0, kM1, kM2, 1, 2, 3, 4}), 0x100, 0, {1, 2, 3, 4}},
        {"segmented download of 11 bytes", request({0x21, kM0, kM1, kM2, 11}), 0, 11, {}},
        {"segmented download without size", request({0x20, kM0, kM1, kM2, 11}), 0, 0, {}},
        {"upload", request({0x40, kM0, kM1, kM2}), 1, 0, {}},
        {"block download of 700 bytes", request({0xC6, kM0, kM1, kM2, 0xBC, 0x02}), 2, 700, {}},
        {"block download without size", request({0xC4, kM0, kM1, kM2, 0xBC, 0x02}), 2, 0, {}},
        {"block upload", request({0xA4, kM0, kM1, kM2, 127}), 3, 0, {}},
    };
    // Block requests are accepted only on a handle with this flag, and one handle serves all cases
    // because a wait leaves nothing behind that blocks the next initiate.
    open(CANCAL_FLAG_SDO_QUEUED);
    for (const Case& c : cases) {
        deliver(c.request);
        uint32_t mux = 0;
        int32_t kind = -1, len = -1;
        std::vector<uint8_t> data(4, 0xEE);
        ASSERT_EQ(canCalServerWaitEx(h, &mux, &kind, &len, data.data()), MCAL_OK) << c.what;
        EXPECT_EQ(mux, kMux) << c.what;
        EXPECT_EQ(kind, c.kind) << c.what;
        EXPECT_EQ(len, c.length) << c.what;
        std::vector<uint8_t> expected = c.data;
        // Bytes past the expected data must still hold the fill, so size bytes of a segmented or
        // block request must not leak into data.
        expected.resize(4, 0xEE);
        EXPECT_EQ(data, expected) << c.what << ": only the data bytes are written";
    }
    EXPECT_TRUE(answers().empty()) << "a wait answers nothing";
}

TEST_F(SdoServerWait, RefusedRequestsAreAborted)
{
    struct Case {
        const char* what;
        uint32_t flags;
        CMSG request;
        uint32_t abortCode;
    };
    // 127 is the largest block size the protocol allows, so 128 gets its own abort code. The same
    // request with 127 is refused only because the handle has no block queues.
    const Case cases[] = {
        {"block upload of block size 128", CANCAL_FLAG_SDO_QUEUED, request({0xA0, kM0, kM1, kM2, 128}), 0x05040002},
        {"block upload without block queues", CANCAL_FLAG_SDO, request({0xA0, kM0, kM1, kM2, 127}), 0x05040001},
        {"block download without block queues", CANCAL_FLAG_SDO, request({0xC0, kM0, kM1, kM2}), 0x05040001},
        {"request of 7 bytes", CANCAL_FLAG_SDO, request({0x40, kM0, kM1, kM2}, 7), 0x05040001},
        {"unknown command", CANCAL_FLAG_SDO, request({0xE0, kM0, kM1, kM2}), 0x05040001},
        {"segment without a transfer", CANCAL_FLAG_SDO, request({0x00, kM0, kM1, kM2}), 0x05040001},
    };
    for (const Case& c : cases) {
        open(c.flags);
        deliver(c.request);
        uint32_t mux = 0;
        int32_t kind = -1, len = -1;
        uint8_t data[4];
        EXPECT_EQ(canCalServerWaitEx(h, &mux, &kind, &len, data), MCAL_WRONG_CLIENT_REQUEST) << c.what;
        // The multiplexer is reported even for a refused request.
        EXPECT_EQ(mux, kMux) << c.what;
        EXPECT_EQ(abortSent(), c.abortCode) << c.what;
        EXPECT_EQ(canCalClose(h), MCAL_OK);
        h = nullptr;
    }
}

TEST_F(SdoServerWait, ShortRequestsPassWithFlag0400)
{
    open(CANCAL_FLAG_SDO | CANCAL_FLAG_SDO_SHORT_ANSWERS);
    // Four bytes hold the command and the multiplexer, which is all an upload request needs. The
    // 3-byte frame below cuts the multiplexer off and is refused despite the flag.
    deliver(request({0x40, kM0, kM1, kM2}, 4));
    uint32_t mux = 0;
    int32_t kind = -1;
    EXPECT_EQ(canCalServerWait(h, &mux, &kind), MCAL_OK);
    EXPECT_EQ(kind, 1);
    deliver(request({0x40, kM0, kM1, kM2}, 3));
    EXPECT_EQ(canCalServerWait(h, &mux, &kind), MCAL_WRONG_CLIENT_REQUEST);
}

TEST_F(SdoServerWait, PlainWaitKnowsOnlyUploadAndDownload)
{
    open(CANCAL_FLAG_SDO_QUEUED);
    uint32_t mux = 0;
    int32_t kind = -1;
    deliver(request({0x2B, kM0, kM1, kM2, 1, 2}));
    EXPECT_EQ(canCalServerWait(h, &mux, &kind), MCAL_OK);
    EXPECT_EQ(kind, 0) << "an expedited download is a download";
    // canCalServerWaitEx reports this kind of request as 3 on such a handle; the plain wait has no
    // kind for it and aborts.
    deliver(request({0xA0, kM0, kM1, kM2, 127}));
    EXPECT_EQ(canCalServerWait(h, &mux, &kind), MCAL_WRONG_CLIENT_REQUEST);
    EXPECT_EQ(abortSent(), 0x05040001u);
}

TEST_F(SdoServerWait, ClientAbortAndSilenceEndTheWaitWithoutAnAbort)
{
    open();
    uint32_t mux = 0;
    int32_t kind = -1, len = 0;
    uint8_t data[4];
    // The code travels lowest byte first, so 0x00, 0x00, 0x04, 0x05 reads as 0x05040000.
    deliver(request({0x80, kM0, kM1, kM2, 0x00, 0x00, 0x04, 0x05}));
    EXPECT_EQ(canCalServerWaitEx(h, &mux, &kind, &len, data), ABORT);
    uint32_t code = 0;
    EXPECT_EQ(canCalGetAbortCode(h, &code), MCAL_OK);
    EXPECT_EQ(code, 0x05040000u);
    // Nothing was delivered for this second wait, so it runs into the receive timeout.
    EXPECT_EQ(canCalServerWaitEx(h, &mux, &kind, &len, data), CAN_RX_TIMEOUT);
    EXPECT_TRUE(answers().empty());
}

TEST_F(SdoServerWait, WaitExNeedsAnSdoHandleAndWaitAnRxIdentifier)
{
    open(0);
    uint32_t mux = 0;
    int32_t kind = -1, len = 0;
    uint8_t data[4];
    EXPECT_EQ(canCalServerWaitEx(h, &mux, &kind, &len, data), MCAL_NOT_SUPPORTED);
    // -1 stands for no receive identifier, so there is nothing to wait on. This handle is closed
    // here because TearDown closes only h and then expects no open handles.
    CanCalHandle answerOnly = canCalOpen(0, kAnswerId, -1, 0, 100, 100);
    ASSERT_NE(answerOnly, nullptr);
    EXPECT_EQ(canCalServerWait(answerOnly, &mux, &kind), MCAL_PARA_ERROR);
    EXPECT_EQ(canCalClose(answerOnly), MCAL_OK);
}

TEST_F(SdoServerUpload, ExpeditedDownloadIsTakenAndAnswered)
{
    open();
    deliver(request({0x2B, kM0, kM1, kM2, 0xA1, 0xA2}));
    ASSERT_NO_FATAL_FAILURE(waitFor(0x100));
    uint8_t buf[4] = {};
    int32_t len = 4;
    // The two bytes came with the initiate request, so the call takes them from the held request
    // and sends a single confirmation.
    ASSERT_EQ(canCalServerUpload(h, buf, &len), MCAL_OK);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(buf[0], 0xA1);
    EXPECT_EQ(buf[1], 0xA2);
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(bytesOf(answers()[0]), (std::vector<uint8_t>{0x60, kM0, kM1, kM2, 0, 0, 0, 0}));
}

TEST_F(SdoServerUpload, SegmentsAreTakenWithAlternatingToggles)
{
    open();
    const std::vector<uint8_t> value = pattern(10);
    CMSG first = request({0x00});
    std::copy_n(value.begin(), 7, &first.data[1]);
    // 0x19 is the toggle 0x10, 4 unused bytes as 0x08 and the last-segment bit 0x01, which leaves
    // 3 data bytes. With the 7 before, that makes 10.
    const CMSG last = request({0x19, value[7], value[8], value[9]});
    client.on(command(0x60), {first}).on(command(0x20), {last});
    deliver(request({0x21, kM0, kM1, kM2, 10}));
    ASSERT_NO_FATAL_FAILURE(waitFor(0));
    std::vector<uint8_t> buf(16);
    int32_t len = 16;
    ASSERT_EQ(canCalServerUpload(h, buf.data(), &len), MCAL_OK);
    ASSERT_EQ(len, 10);
    buf.resize(10);
    EXPECT_EQ(buf, value);
    const std::vector<CMSG> sent = answers();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(bytesOf(sent[0]), (std::vector<uint8_t>{0x60, kM0, kM1, kM2, 0, 0, 0, 0}));
    EXPECT_EQ(bytesOf(sent[1]), (std::vector<uint8_t>{0x20, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(bytesOf(sent[2]), (std::vector<uint8_t>{0x30, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SdoServerUpload, FailuresAreAbortedWithTheHeldObject)
{
    const std::vector<uint8_t> seven = pattern(7);
    const CMSG segment = request({0x00, 1, 2, 3, 4, 5, 6, 7});
    struct Case {
        const char* what;
        CMSG initiate;
        std::vector<CMSG> segments;  // answers to the server's frames, one each
        int32_t capacity;
        CanCalResult result;
        std::optional<uint32_t> abortCode;
        int32_t lengthAfter;
    };
    // The length is cleared when the initiate request itself is too big, and keeps the given
    // capacity once segments are running. In the third case 7 + 7 = 14 bytes pass the limit of 10.
    // An abort from the client is not answered, so the last frame sent is still the 0x60
    // confirmation and no abort code is found.
    const Case cases[] = {
        {"11 bytes announced for a buffer of 10",
         request({0x21, kM0, kM1, kM2, 11}),
         {},
         10,
         MCAL_BUFFER_OVERFLOW,
         0x05040005,
         0},
        {"expedited 4 bytes for a buffer of 3",
         request({0x23, kM0, kM1, kM2, 1, 2, 3, 4}),
         {},
         3,
         MCAL_BUFFER_OVERFLOW,
         0x05040005,
         0},
        {"more segments than announced room",
         request({0x20, kM0, kM1, kM2}),
         {segment, request({0x10, 1})},
         10,
         MCAL_BUFFER_OVERFLOW,
         0x05040005,
         10},
        {"toggle not alternated",
         request({0x21, kM0, kM1, kM2, 20}),
         {segment, segment},
         20,
         MCAL_TOGGLE_ERROR,
         0x05030000,
         20},
        {"upload segment request inside a download",
         request({0x21, kM0, kM1, kM2, 20}),
         {request({0x60})},
         20,
         MCAL_WRONG_CLIENT_REQUEST,
         0x05040001,
         20},
        {"client falls silent", request({0x21, kM0, kM1, kM2, 20}), {segment}, 20, CAN_RX_TIMEOUT, 0x05040000, 20},
        {"client aborts",
         request({0x21, kM0, kM1, kM2, 20}),
         {request({0x80, kM0, kM1, kM2, 0x21, 0, 0, 8})},
         20,
         ABORT,
         std::nullopt,
         20},
    };
    for (const Case& c : cases) {
        // A fresh peer drops replies the previous case did not use.
        client = ScriptedPeer(kAnswerId);
        for (const CMSG& reply : c.segments) {
            // Accepts whatever the server sends, so the replies go out in order, one per server
            // frame.
            client.on([](const CMSG&) { return true; }, {reply});
        }
        open();
        deliver(c.initiate);
        uint32_t mux = 0;
        int32_t kind = -1, len = 0;
        uint8_t data[4];
        ASSERT_EQ(canCalServerWaitEx(h, &mux, &kind, &len, data), MCAL_OK) << c.what;
        // Larger than any capacity in the table, so the limit at work is the length passed in and
        // not the vector.
        std::vector<uint8_t> buf(32);
        len = c.capacity;
        EXPECT_EQ(canCalServerUpload(h, buf.data(), &len), c.result) << c.what;
        EXPECT_EQ(abortSent(), c.abortCode) << c.what;
        EXPECT_EQ(len, c.lengthAfter) << c.what;
        EXPECT_EQ(canCalClose(h), MCAL_OK);
        h = nullptr;
    }
}

int refuseSecondPiece(const uint8_t*, int32_t, void* user)
{
    // Counts before comparing, so the refused piece is included and the caller sees 2.
    return ++*static_cast<int*>(user) == 2;
}

TEST_F(SdoServerUpload, ConsumerTakesThePiecesAndMayRefuse)
{
    open();
    int pieces = 0;
    ASSERT_EQ(canCalInstallConsumerHandler(h, refuseSecondPiece, &pieces), MCAL_OK);
    // 0x1B is the toggle, 5 unused bytes and the last-segment bit, so it brings 2 bytes after the
    // first 7. The refusal then makes the server send an abort where the 0x30 confirmation would
    // have gone.
    client.on(command(0x60), {request({0x00, 1, 2, 3, 4, 5, 6, 7})}).on(command(0x20), {request({0x1B, 8, 9})});
    deliver(request({0x21, kM0, kM1, kM2, 9}));
    ASSERT_NO_FATAL_FAILURE(waitFor(0));
    int32_t len = 9;
    EXPECT_EQ(canCalServerUpload(h, nullptr, &len), MCAL_HANDLER_REFUSED);
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(abortSent(), 0x080000FFu);
}

TEST_F(SdoServerDownload, ThreeBytesGoExpedited)
{
    const std::vector<uint8_t> value{0xB1, 0xB2, 0xB3};
    for (uint32_t flags : {0x0001u, 0x0101u}) {
        open(flags);
        deliver(request({0x40, kM0, kM1, kM2}));
        ASSERT_NO_FATAL_FAILURE(waitFor(1));
        // Frames of the earlier pass are still in the bus log, so the new answer is counted
        // relative to this.
        const size_t before = answers().size();
        ASSERT_EQ(canCalServerDownload(h, value.data(), 3), MCAL_OK);
        ASSERT_EQ(answers().size(), before + 1);
        // 0x47 marks the data as expedited with one unused byte, giving 4 - 1 = 3. 0x42 marks it
        // expedited without a size, so the client cannot tell the padding byte from data.
        const uint8_t command = flags == 0x0101u ? 0x42 : 0x47;
        EXPECT_EQ(bytesOf(answers().back()), (std::vector<uint8_t>{command, kM0, kM1, kM2, 0xB1, 0xB2, 0xB3, 0}));
        EXPECT_EQ(canCalClose(h), MCAL_OK);
        h = nullptr;
    }
}

TEST_F(SdoServerDownload, SegmentsAnswerShortAndLongRequests)
{
    open();
    const std::vector<uint8_t> value = pattern(10);
    // Segment requests of length 1, as clients with short requests send them.
    client.on(command(0x41), {request({0x60}, 1)}).on(command(0x00), {request({0x70}, 1)});
    deliver(request({0x40, kM0, kM1, kM2}));
    ASSERT_NO_FATAL_FAILURE(waitFor(1));
    // The one-byte segment requests are accepted although the handle was opened without any flag
    // for short frames.
    ASSERT_EQ(canCalServerDownload(h, value.data(), 10), MCAL_OK);
    const std::vector<CMSG> sent = answers();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(bytesOf(sent[0]), (std::vector<uint8_t>{0x41, kM0, kM1, kM2, 10, 0, 0, 0}));
    std::vector<uint8_t> first{0x00};
    first.insert(first.end(), value.begin(), value.begin() + 7);
    EXPECT_EQ(bytesOf(sent[1]), first);
    EXPECT_EQ(bytesOf(sent[2]), (std::vector<uint8_t>{0x19, value[7], value[8], value[9], 0, 0, 0, 0}));
}

TEST_F(SdoServerDownload, WrongSegmentRequestsAreAborted)
{
    struct Case {
        const char* what;
        CMSG reply;
        CanCalResult result;
        uint32_t abortCode;
    };
    // The first segment request must have the toggle clear. An initiate in the middle of a
    // transfer ends it and does not start a new one.
    const Case cases[] = {
        {"toggle set on the first request", request({0x70}), MCAL_TOGGLE_ERROR, 0x05030000},
        {"a new initiate request", request({0x40, kM0, kM1, kM2}), MCAL_WRONG_CLIENT_REQUEST, 0x05040001},
    };
    for (const Case& c : cases) {
        client = ScriptedPeer(kAnswerId);
        client.on(command(0x41), {c.reply});
        open();
        deliver(request({0x40, kM0, kM1, kM2}));
        ASSERT_NO_FATAL_FAILURE(waitFor(1));
        const std::vector<uint8_t> value = pattern(10);
        EXPECT_EQ(canCalServerDownload(h, value.data(), 10), c.result) << c.what;
        EXPECT_EQ(abortSent(), c.abortCode) << c.what;
        EXPECT_EQ(canCalClose(h), MCAL_OK);
        h = nullptr;
    }
}

// The counter lives with the caller, so numbering goes on from one segment to the next; as a byte
// it wraps to 0 after 255. Returning 0 lets the transfer continue.
int provideCounting(uint8_t* bytes, int32_t count, void* user)
{
    auto& next = *static_cast<uint8_t*>(user);
    for (int32_t i = 0; i < count; ++i) {
        bytes[i] = next++;
    }
    return 0;
}

TEST_F(SdoServerDownload, ProviderFillsEverySegment)
{
    open();
    uint8_t next = 1;
    ASSERT_EQ(canCalInstallProviderHandler(h, provideCounting, &next), MCAL_OK);
    client.on(command(0x41), {request({0x60})}).on(command(0x00), {request({0x70})});
    deliver(request({0x40, kM0, kM1, kM2}));
    ASSERT_NO_FATAL_FAILURE(waitFor(1));
    // With a provider installed there is no source buffer, and the length alone decides the split:
    // 9 bytes go out as 7 and 2, the rest of the last frame being zero.
    ASSERT_EQ(canCalServerDownload(h, nullptr, 9), MCAL_OK);
    const std::vector<CMSG> sent = answers();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(bytesOf(sent[1]), (std::vector<uint8_t>{0x00, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(bytesOf(sent[2]), (std::vector<uint8_t>{0x1B, 8, 9, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace obexa::test
