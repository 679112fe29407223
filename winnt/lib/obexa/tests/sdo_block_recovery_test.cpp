// Block transfers on a disturbed bus: a segment lost on the way is asked
// for again with one acknowledgement per block, and a peer's abort in any
// phase ends the transfer with its code, unanswered. Both sides of the
// library, as client and as server, against the other node played here.

#include "block_sending_peer.h"
#include "fake_bus.h"
#include "obexa/obexa.h"
#include "scripted_peer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace obexa::test {
namespace {

constexpr int32_t kRequestId = 0x601;
constexpr int32_t kAnswerId = 0x581;
constexpr uint32_t kMux = 0x812080;  // 0x2080 subindex 0x81
// The multiplexor as it travels in bytes 1 to 3 of a frame, low byte of kMux first: 0x812080 goes
// out as 80 20 81. A change to kMux has to be made here too.
constexpr uint8_t kM0 = 0x80, kM1 = 0x20, kM2 = 0x81;
// Must agree with the last four bytes of abortTo further down, which carry it low byte first as 00
// 00 02 06.
constexpr uint32_t kPeerAbortCode = 0x06020000;

enum class Role { Client, Server };

// The frame that starts a block download of size bytes, offering the CRC
// when crc is set.
CMSG initiateBlockDownload(size_t size, bool crc)
{
    // The size goes low byte first into two bytes, which limits it to 65535: 1500 is 0x05DC and
    // gives DC 05. Bit 0x04 of the command is the CRC offer.
    return frameOf(kRequestId, {uint8_t(crc ? 0xC6 : 0xC2), kM0, kM1, kM2, uint8_t(size), uint8_t(size >> 8)});
}

class BlockRecovery : public ::testing::Test {
protected:
    void SetUp() override { fakeBus().reset(); }
    void TearDown() override
    {
        // A fatal assertion can leave a test with the handle still open. The loops below set h to
        // nullptr after closing it themselves, so that it is not closed a second time here.
        if (h != nullptr) {
            EXPECT_EQ(canCalClose(h), MCAL_OK);
        }
    }
    // A client sends on the request identifier and hears answers; a server
    // the other way round.
    void open(Role role, uint32_t flags)
    {
        role_ = role;
        h = role == Role::Client ? canCalOpen(0, kRequestId, kAnswerId, flags, 100, 250)
                                 : canCalOpen(0, kAnswerId, kRequestId, flags, 100, 250);
        ASSERT_NE(h, nullptr);
    }
    // The server takes in a client's request, as canCalServerWaitEx hands it over.
    void serverWaitsFor(const CMSG& request, int32_t expectedKind)
    {
        // The request goes onto the bus before the wait that is to find it. Kind 2 stands for a
        // block download and 3 for a block upload. A failed assertion leaves only this helper,
        // which is why the callers wrap it in ASSERT_NO_FATAL_FAILURE.
        fakeBus().deliver(request);
        uint32_t mux = 0;
        int32_t kind = -1, len = 0;
        uint8_t data[4];
        ASSERT_EQ(canCalServerWaitEx(h, &mux, &kind, &len, data), MCAL_OK);
        ASSERT_EQ(kind, expectedKind);
    }
    // The frames the handle under test sent whose byte 0 is command.
    size_t sentOf(uint8_t command) const
    {
        // Relies on role_, so open has to run first. The identifier keeps frames of the other node
        // with the same byte 0 out of the count.
        const int32_t own = role_ == Role::Client ? kRequestId : kAnswerId;
        size_t count = 0;
        for (const CMSG& frame : fakeBus().sent()) {
            count += frame.id == own && frame.data[0] == command;
        }
        return count;
    }

    Role role_ = Role::Client;
    CanCalHandle h = nullptr;
};

// The handle under test receives here, in both roles. The count of its 0xA2 frames must equal the
// number of blocks the peer sent, so a second acknowledgement for one block, or a missing one,
// fails the test even if the data arrive whole.
TEST_F(BlockRecovery, LostSegmentIsRepeatedWithOneAcknowledgementPerBlock)
{
    struct Case {
        Role receiver;
        bool crc;
        BlockSendingPeer::Loss loss;
    };
    // Both roles run with and without the CRC. The losses include the very first segment of the
    // transfer, where nothing has yet arrived in order, and one in a later block.
    const Case cases[] = {
        {Role::Client, true, {1, 4}},   {Role::Client, false, {1, 4}}, {Role::Client, true, {1, 1}},
        {Role::Client, false, {2, 10}}, {Role::Server, true, {1, 4}},  {Role::Server, false, {1, 4}},
        {Role::Server, false, {1, 1}},  {Role::Server, true, {2, 10}},
    };
    // 215 segments: a block of 127 and one of 88 when nothing is lost.
    const std::vector<uint8_t> value = pattern(1500);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.receiver == Role::Client ? "client upload" : "server taking a download") +
                     (c.crc ? ", CRC" : ", no CRC") + ", segment " + std::to_string(c.loss.sequence) + " of block " +
                     std::to_string(c.loss.block) + " lost");
        // sentOf counts over the bus's record, so frames of an earlier case must not be left in
        // it.
        fakeBus().reset();
        fakeBus().readLimit = 5;
        const uint32_t flags = CANCAL_FLAG_SDO_QUEUED | (c.crc ? CANCAL_FLAG_SDO_CRC : 0);
        open(c.receiver, flags);
        std::vector<uint8_t> buf(2000);
        // Goes in as the capacity and comes back as the number of bytes received. The buffer is
        // larger than the value, so a wrong length shows up in the comparison after the resize.
        int32_t len = int32_t(buf.size());
        CanCalResult result = MCAL_SYS_ERROR;
        if (c.receiver == Role::Client) {
            BlockSendingPeer server(kRequestId, kAnswerId, value, 0xA3, 0xFF, c.loss);
            const uint8_t crcBit = c.crc ? 0x04 : 0;
            // Only the upload request, 0xA0 or 0xA4 once the CRC bit is masked out, is answered
            // here, with the size 0x05DC = 1500. Other frames go to the sending peer.
            fakeBus().setPeer([&](const CMSG& frame) -> std::vector<CMSG> {
                if (frame.id == kRequestId && (frame.data[0] & 0xFB) == 0xA0) {
                    return {frameOf(kAnswerId, {uint8_t(0xC2 | crcBit), kM0, kM1, kM2, 0xDC, 0x05})};
                }
                return server.onFrame(frame);
            });
            result = canCalClientBlockUpload(h, kMux, buf.data(), &len);
            EXPECT_EQ(int(sentOf(0xA2)), server.blocksSent());
            EXPECT_TRUE(server.ended());
        } else {
            // The mask 0xFB drops the CRC bit 0x04, so the server's answers 0xA4 and 0xA0 both
            // reduce to 0xA0.
            BlockSendingPeer client(kAnswerId, kRequestId, value, 0xA0, 0xFB, c.loss);
            fakeBus().setPeer([&](const CMSG& frame) { return client.onFrame(frame); });
            // The server calls are named from the server's side: a client's download, kind 2, is
            // taken in by canCalServerBlockUpload.
            ASSERT_NO_FATAL_FAILURE(serverWaitsFor(initiateBlockDownload(value.size(), c.crc), 2));
            result = canCalServerBlockUpload(h, buf.data(), &len);
            EXPECT_EQ(int(sentOf(0xA2)), client.blocksSent());
            EXPECT_TRUE(client.ended());
        }
        ASSERT_EQ(result, MCAL_OK);
        buf.resize(size_t(len));
        EXPECT_EQ(buf, value);
        EXPECT_EQ(sentOf(0x80), 0u) << "no abort";
        EXPECT_EQ(canCalClose(h), MCAL_OK);
        h = nullptr;
    }
}

// Runs the four block calls and lets the peer abort at different points of each. The call must
// return ABORT, keep the peer's code for canCalGetAbortCode and send no 0x80 frame itself.
TEST_F(BlockRecovery, PeerAbortEndsTheTransferUnanswered)
{
    const std::vector<uint8_t> value = pattern(15);  // segments 1, 2 and 0x83, end frame 0xD9
    const std::vector<CMSG> toServer = segmentsOf(kRequestId, value, 0, 1, 3);
    const std::vector<CMSG> toClient = segmentsOf(kAnswerId, value, 0, 1, 3);
    const auto abortTo = [](int32_t id) { return frameOf(id, {0x80, kM0, kM1, kM2, 0x00, 0x00, 0x02, 0x06}); };
    const CMSG clientAbort = abortTo(kRequestId), serverAbort = abortTo(kAnswerId);
    const auto fromClient = [](std::initializer_list<uint8_t> bytes) { return frameOf(kRequestId, bytes); };
    const auto fromServer = [](std::initializer_list<uint8_t> bytes) { return frameOf(kAnswerId, bytes); };

    enum class Call { ClientDownload, ClientUpload, ServerDownload, ServerUpload };
    struct Case {
        const char* what;
        Call call;
        // A function and not a finished peer, because the identifier the peer listens to depends
        // on the role and is known only in the loop.
        std::function<void(ScriptedPeer&)> script;
    };
    const Case cases[] = {
        {"client download: abort for the initiate", Call::ClientDownload,
         [&](ScriptedPeer& peer) { peer.on(command(0xC6), {serverAbort}); }},
        {"client download: abort for an acknowledgement", Call::ClientDownload,
         [&](ScriptedPeer& peer) {
             // 0x83 is the last segment, number 3 with the end bit 0x80, so the abort comes where
             // the acknowledgement is due.
             peer.on(command(0xC6), {fromServer({0xA4, kM0, kM1, kM2, 127})}).on(command(0x83), {serverAbort});
         }},
        {"client download: abort for the end answer", Call::ClientDownload,
         [&](ScriptedPeer& peer) {
             peer.on(command(0xC6), {fromServer({0xA4, kM0, kM1, kM2, 127})})
                 .on(command(0x83), {fromServer({0xA2, 3, 127})})
                 .on(command(0xD9), {serverAbort});
         }},
        {"client upload: abort for the initiate", Call::ClientUpload,
         [&](ScriptedPeer& peer) { peer.on(command(0xA4), {serverAbort}); }},
        {"client upload: abort among the segments", Call::ClientUpload,
         [&](ScriptedPeer& peer) {
             // One more segment follows the abort, so the call has to stop at the abort and not at
             // the end of the data.
             peer.on(command(0xA4), {fromServer({0xC6, kM0, kM1, kM2, 15})})
                 .on(command(0xA3), {toClient[0], serverAbort, toClient[1]});
         }},
        {"client upload: abort for the end frame", Call::ClientUpload,
         [&](ScriptedPeer& peer) {
             peer.on(command(0xA4), {fromServer({0xC6, kM0, kM1, kM2, 15})})
                 .on(command(0xA3), toClient)
                 .on(command(0xA2), {serverAbort});
         }},
        {"server download: abort for the initiate answer", Call::ServerDownload,
         [&](ScriptedPeer& peer) { peer.on(command(0xC6), {clientAbort}); }},
        {"server download: abort for the end answer", Call::ServerDownload,
         [&](ScriptedPeer& peer) {
             // The server sends here: it answers the request with 0xC6, and 0xA3 from the client
             // starts the segments.
             peer.on(command(0xC6), {fromClient({0xA3})})
                 .on(command(0x83), {fromClient({0xA2, 3, 127})})
                 .on(command(0xD9), {clientAbort});
         }},
        {"server upload: abort among the segments", Call::ServerUpload,
         [&](ScriptedPeer& peer) {
             // The script starts at the server's answer 0xA4, since serverWaitsFor delivers the
             // initiate frame itself.
             peer.on(command(0xA4), {toServer[0], clientAbort});
         }},
        {"server upload: abort for the end frame", Call::ServerUpload,
         [&](ScriptedPeer& peer) { peer.on(command(0xA4), toServer).on(command(0xA2), {clientAbort}); }},
    };
    const uint32_t flags = CANCAL_FLAG_SDO_QUEUED | CANCAL_FLAG_SDO_CRC;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fakeBus().reset();
        // Selects both the role to open and the identifier the peer reacts to, which is the one
        // the handle sends on.
        const bool client = c.call == Call::ClientDownload || c.call == Call::ClientUpload;
        ScriptedPeer peer(client ? kRequestId : kAnswerId);
        c.script(peer);
        fakeBus().setPeer([&](const CMSG& frame) { return peer.onFrame(frame); });
        open(client ? Role::Client : Role::Server, flags);
        std::vector<uint8_t> buf(32);
        int32_t len = int32_t(buf.size());
        CanCalResult result = MCAL_SYS_ERROR;
        switch (c.call) {
        case Call::ClientDownload:
            result = canCalClientBlockDownload(h, kMux, value.data(), int32_t(value.size()));
            break;
        case Call::ClientUpload:
            result = canCalClientBlockUpload(h, kMux, buf.data(), &len);
            break;
        case Call::ServerDownload:
            ASSERT_NO_FATAL_FAILURE(serverWaitsFor(fromClient({0xA4, kM0, kM1, kM2, 127}), 3));
            result = canCalServerBlockDownload(h, value.data(), int32_t(value.size()));
            break;
        case Call::ServerUpload:
            ASSERT_NO_FATAL_FAILURE(serverWaitsFor(initiateBlockDownload(value.size(), true), 2));
            result = canCalServerBlockUpload(h, buf.data(), &len);
            break;
        }
        EXPECT_EQ(result, ABORT);
        // The code is read from the handle, so this has to come before canCalClose.
        uint32_t code = 0;
        EXPECT_EQ(canCalGetAbortCode(h, &code), MCAL_OK);
        EXPECT_EQ(code, kPeerAbortCode);
        EXPECT_EQ(sentOf(0x80), 0u) << "no abort answers an abort";
        EXPECT_TRUE(peer.finished());
        EXPECT_EQ(canCalClose(h), MCAL_OK);
        h = nullptr;
    }
}

}  // namespace
}  // namespace obexa::test
