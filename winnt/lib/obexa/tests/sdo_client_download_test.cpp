/*
 * Tests canCalClientDownload against a scripted server: up to 4 bytes travel in the initiate
 * frame, and longer values follow it in segments of 7. The server records the requests and stores
 * the object, so the tests compare both the frames on the bus and the value that arrived. It can
 * also abort, fall silent, flip a toggle bit or give a prepared answer, which has to be set up
 * before the download call. Data come from a buffer or, with a null pointer, from an installed
 * provider that is asked for one piece per frame.
 */
#include "sdo_fixture.h"

#include <vector>

namespace obexa::test {
namespace {

constexpr uint16_t kIndex = 0x2080;
constexpr uint8_t kSub = 0x81;
// The index fills the low 16 bits and the subindex the next 8, giving 0x812080; in the frames this
// appears as 80 20 81.
constexpr uint32_t kMux = kIndex | kSub << 16;

using SdoClientDownload = SdoClientTest;

// With the size shown, bits 2 and 3 count the unused data bytes: 0x23 | (4 - length) << 2, so 1
// byte gives 0x2F. Without it the count and bit 0 are left clear, which makes 0x22 even for 3
// bytes.
TEST_F(SdoClientDownload, ExpeditedCommandBytes)
{
    struct Case {
        uint32_t flags;
        int32_t length;
        uint8_t command;
    };
    const Case cases[] = {
        {CANCAL_FLAG_SDO, 1, 0x2F},
        {CANCAL_FLAG_SDO, 2, 0x2B},
        {CANCAL_FLAG_SDO, 3, 0x27},
        {CANCAL_FLAG_SDO, 4, 0x23},
        {CANCAL_FLAG_SDO | CANCAL_FLAG_SDO_NO_SIZE, 3, 0x22},
    };
    for (const Case& c : cases) {
        server = ScriptedSdoServer(kRequestId, kAnswerId);
        open(c.flags);
        const std::vector<uint8_t> value = pattern(size_t(c.length));
        ASSERT_EQ(canCalClientDownload(h, kMux, value.data(), c.length), MCAL_OK) << c.length;
        ASSERT_EQ(server.requests().size(), 1u);
        // The data bytes beyond the value are expected to be zero.
        std::vector<uint8_t> expected{c.command, 0x80, 0x20, 0x81, 0, 0, 0, 0};
        std::copy(value.begin(), value.end(), expected.begin() + 4);
        EXPECT_EQ(bytesOf(server.requests()[0]), expected);
        EXPECT_EQ(canCalClose(h), MCAL_OK);
        h = nullptr;
    }
}

TEST_F(SdoClientDownload, TenBytesGoInTwoSegments)
{
    open();
    const std::vector<uint8_t> value = pattern(10);
    ASSERT_EQ(canCalClientDownload(h, kMux, value.data(), 10), MCAL_OK);
    EXPECT_EQ(server.object(kIndex, kSub), value);
    const auto& requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(bytesOf(requests[0]), (std::vector<uint8_t>{0x21, 0x80, 0x20, 0x81, 10, 0, 0, 0}));
    EXPECT_EQ(requests[1].data[0], 0x00);
    EXPECT_EQ(std::vector<uint8_t>(requests[1].data + 1, requests[1].data + 8), pattern(7));
    // 0x19 is the toggle bit 0x10, 4 unused bytes as 4 << 1 = 0x08, and the last-segment bit 0x01.
    EXPECT_EQ(bytesOf(requests[2]), (std::vector<uint8_t>{0x19, value[7], value[8], value[9], 0, 0, 0, 0}));
    for (const CMSG& request : requests) {
        EXPECT_EQ(request.len, 8);
    }
    int32_t count = 0;
    ASSERT_EQ(canCalGetByteCount(h, &count), MCAL_OK);
    EXPECT_EQ(count, 10);
}

TEST_F(SdoClientDownload, LargeObjectWithoutSize)
{
    open(CANCAL_FLAG_SDO | CANCAL_FLAG_SDO_NO_SIZE);
    const std::vector<uint8_t> value = pattern(300);
    ASSERT_EQ(canCalClientDownload(h, kMux, value.data(), 300), MCAL_OK);
    EXPECT_EQ(server.object(kIndex, kSub), value);
    EXPECT_EQ(bytesOf(server.requests()[0]), (std::vector<uint8_t>{0x20, 0x80, 0x20, 0x81, 0, 0, 0, 0}));
    // Request 0 is the initiate, so the segments start at 1 with the toggle bit clear and
    // alternate from there.
    for (size_t i = 1; i < server.requests().size(); ++i) {
        EXPECT_EQ(server.requests()[i].data[0] & 0x10, (i % 2) ? 0 : 0x10) << i;
    }
}

TEST_F(SdoClientDownload, ServerAbortIsReportedWithItsCode)
{
    open();
    server.abortEveryTransfer(0x06010002);
    const std::vector<uint8_t> value = pattern(10);
    EXPECT_EQ(canCalClientDownload(h, kMux, value.data(), 10), ABORT);
    uint32_t code = 0;
    EXPECT_EQ(canCalGetAbortCode(h, &code), MCAL_OK);
    EXPECT_EQ(code, 0x06010002u);
    // Nothing follows the initiate: no segment is sent, and the server's abort is not answered
    // with another.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(SdoClientDownload, ToggleNotAlternatedInASegmentAnswer)
{
    open();
    // Segments count from 0, so it is the answer to the second one that carries the wrong toggle.
    // By then 7 bytes are confirmed.
    server.flipToggleOfSegment(1);
    const std::vector<uint8_t> value = pattern(30);
    EXPECT_EQ(canCalClientDownload(h, kMux, value.data(), 30), MCAL_TOGGLE_ERROR);
    EXPECT_EQ(server.lastAbortReceived(), 0x05030000u);
    int32_t count = 0;
    ASSERT_EQ(canCalGetByteCount(h, &count), MCAL_OK);
    EXPECT_EQ(count, 7) << "only the first segment was acknowledged";
}

TEST_F(SdoClientDownload, SilenceAbortsWithTheCodeOfItsPhase)
{
    // The initiate phase reports the timeout to the server; inside the
    // segments every failure counts as the client's own.
    struct Case {
        size_t silentFrom;
        uint32_t abortCode;
    };
    // Opened once for both cases, so the second download also shows that the handle still works
    // after a timeout.
    open();
    // Requests count from 0: silence from 0 leaves the initiate unanswered, while from 2 the
    // initiate and the first segment are still answered.
    for (const Case c : {Case{0, 0x05040000}, Case{2, 0x08000021}}) {
        server = ScriptedSdoServer(kRequestId, kAnswerId);
        server.silentFrom(c.silentFrom);
        const std::vector<uint8_t> value = pattern(30);
        EXPECT_EQ(canCalClientDownload(h, kMux, value.data(), 30), CAN_RX_TIMEOUT) << c.silentFrom;
        EXPECT_EQ(server.lastAbortReceived(), c.abortCode) << c.silentFrom;
    }
}

TEST_F(SdoClientDownload, WrongAnswersAreRefusedWithAnAbort)
{
    struct Case {
        const char* what;
        // Request 0 is the initiate and 1 the first segment. The same wrong answer gives a
        // different result in the two phases, but the abort code sent is the same.
        size_t request;
        ScriptedAnswer answer;
        uint32_t flags;
        CanCalResult result;
    };
    const Case cases[] = {
        {"segment answered as an upload initiate", 1, {{0x40}}, CANCAL_FLAG_SDO, MCAL_WRONG_CLIENT_REQUEST},
        {"initiate answered as an upload initiate", 0, {{0x40}}, CANCAL_FLAG_SDO, MCAL_WRONG_SERVER_ANSWER},
        {"initiate answer of 7 bytes", 0, {{0x60, 0x80, 0x20, 0x81}, 7}, CANCAL_FLAG_SDO, MCAL_WRONG_SERVER_ANSWER},
        {"initiate answer of 3 bytes",
         0,
         {{0x60, 0x80, 0x20}, 3},
         CANCAL_FLAG_SDO | CANCAL_FLAG_SDO_SHORT_ANSWERS,
         MCAL_WRONG_SERVER_ANSWER},
    };
    for (const Case& c : cases) {
        server = ScriptedSdoServer(kRequestId, kAnswerId);
        server.answerRequest(c.request, c.answer);
        open(c.flags);
        const std::vector<uint8_t> value = pattern(10);
        EXPECT_EQ(canCalClientDownload(h, kMux, value.data(), 10), c.result) << c.what;
        EXPECT_EQ(server.lastAbortReceived(), 0x05040001u) << c.what;
        EXPECT_EQ(canCalClose(h), MCAL_OK);
        h = nullptr;
    }
}

TEST_F(SdoClientDownload, ShortInitiateAnswerAcceptedWithFlag0400)
{
    // Four bytes hold the command and the whole multiplexor, and only the unused rest is cut off.
    server.answerRequest(0, ScriptedAnswer{{0x60, 0x80, 0x20, 0x81}, 4});
    open(CANCAL_FLAG_SDO | CANCAL_FLAG_SDO_SHORT_ANSWERS);
    const uint8_t value[2] = {1, 2};
    EXPECT_EQ(canCalClientDownload(h, kMux, value, 2), MCAL_OK);
}

struct ProviderState {
    std::vector<uint8_t> source;
    size_t position = 0;
    std::vector<int32_t> pieces;
    // Number of the call to refuse, counted from 0. With -1 no call is refused, because the count
    // of pieces is never negative.
    int refuseAtPiece = -1;
};

// Returns 0 when the piece is filled and nonzero to refuse it. A refused call is not added to
// pieces. The source must still hold count bytes from position on, as this is not checked.
int provide(uint8_t* bytes, int32_t count, void* user)
{
    auto* state = static_cast<ProviderState*>(user);
    if (int(state->pieces.size()) == state->refuseAtPiece) {
        return 1;
    }
    state->pieces.push_back(count);
    std::copy_n(state->source.begin() + ptrdiff_t(state->position), count, bytes);
    state->position += size_t(count);
    return 0;
}

TEST_F(SdoClientDownload, ProviderFillsEveryFrame)
{
    open();
    ProviderState state{pattern(17), 0, {}, -1};
    ASSERT_EQ(canCalInstallProviderHandler(h, provide, &state), MCAL_OK);
    ASSERT_EQ(canCalClientDownload(h, kMux, nullptr, 17), MCAL_OK);
    EXPECT_EQ(server.object(kIndex, kSub), pattern(17));
    EXPECT_EQ(state.pieces, (std::vector<int32_t>{7, 7, 3}));

    ProviderState small{pattern(3), 0, {}, -1};
    // The first provider is taken out so that the data come from small; state has already handed
    // out its 17 bytes.
    ASSERT_EQ(canCalInstallProviderHandler(h, nullptr, nullptr), MCAL_OK);
    ASSERT_EQ(canCalInstallDataProvider(h, provide, &small), MCAL_OK);
    ASSERT_EQ(canCalClientDownload(h, kMux, nullptr, 3), MCAL_OK);
    EXPECT_EQ(server.object(kIndex, kSub), pattern(3));
    EXPECT_EQ(small.pieces, (std::vector<int32_t>{3}));
}

// Refusal in the initiate frame or in a segment must end in the same result and abort code, and
// the server must not keep the part it already has.
TEST_F(SdoClientDownload, ProviderRefusingEndsTheDownload)
{
    open();
    // The expedited frame, the first segment, a later segment.
    for (auto [length, refuseAt] : {std::pair{4, 0}, std::pair{17, 0}, std::pair{17, 1}}) {
        server = ScriptedSdoServer(kRequestId, kAnswerId);
        ProviderState state{pattern(17), 0, {}, refuseAt};
        // The handle outlives the loop body, so the provider of the previous round, whose state no
        // longer exists, is replaced before the next download.
        ASSERT_EQ(canCalInstallProviderHandler(h, nullptr, nullptr), MCAL_OK);
        ASSERT_EQ(canCalInstallProviderHandler(h, provide, &state), MCAL_OK);
        EXPECT_EQ(canCalClientDownload(h, kMux, nullptr, length), MCAL_HANDLER_REFUSED) << length << refuseAt;
        EXPECT_EQ(server.lastAbortReceived(), 0x08000020u);
        EXPECT_EQ(server.object(kIndex, kSub), std::vector<uint8_t>{}) << "nothing stored";
    }
}

TEST_F(SdoClientDownload, NegativeLengthIsRefusedBeforeAnyFrame)
{
    open();
    const uint8_t value[4] = {};
    EXPECT_EQ(canCalClientDownload(h, kMux, value, -1), MCAL_PARA_ERROR);
    // A null pointer is accepted only with a provider installed, and this handle has none.
    EXPECT_EQ(canCalClientDownload(h, kMux, nullptr, 5), MCAL_PARA_ERROR);
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace obexa::test
