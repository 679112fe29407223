// Client and server of the library in two processes over the virtual bus:
// this test is the client, obexa_sdo_server the server. Where a client must
// misbehave (a wrong CRC, a wrong sequence number, silence) the test plays
// it with frame calls.

#include "bus_host.h"
#include "obexa/obexa.h"
#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace obexa::test {
namespace {

constexpr int32_t kRequestId = 0x601;
constexpr int32_t kAnswerId = 0x581;
// Subindex 0xFF of index 0x5FFF; writing it ends the server. The stall object next to it is the
// one the server leaves unanswered.
constexpr uint32_t kQuitMux = 0xFF5FFF;
constexpr uint32_t kStallMux = 0xFF5FFE;
constexpr uint32_t kBlockFlags = CANCAL_FLAG_SDO_QUEUED | CANCAL_FLAG_SDO_CRC;

std::string hex(uint32_t value)
{
    std::ostringstream text;
    text << "0x" << std::hex << std::uppercase << value;
    return text.str();
}

// The server's line for a request it served.
std::string served(int kind, uint32_t mux, CanCalResult result)
{
    // Must match the server's output to the character: kind and result in decimal, the object as
    // six hex digits, as in "1 0x014000" followed by the result.
    char line[64];
    std::snprintf(line, sizeof line, "%d 0x%06X %d", kind, mux, result);
    return line;
}

std::vector<uint8_t> valueOf(size_t size, uint8_t salt)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // i * 31 alone repeats after 256 bytes; adding i >> 8 shifts each further run by one. With
        // salt 0, byte 0 is 0 and byte 256 is 1, so data taken from the wrong block does not
        // compare equal.
        bytes[i] = static_cast<uint8_t>(i * 31 + salt + (i >> 8));
    }
    return bytes;
}

// obexa_sdo_server in a child process, and the lines it prints.
class ServerProcess {
public:
    // output_ is declared before process_ and so is ready when the process is given its path. The
    // flags are fixed on the command line, which is why other server flags need another process.
    explicit ServerProcess(uint32_t flags, int32_t rxTimeoutMs = 2000)
        : output_(orvek::test::makeScratchFolder("sdo-server") / "out.txt"),
          process_(orvek::test::binPath("obexa_sdo_server").string(),
                   {std::to_string(kBusNet), hex(kRequestId), hex(kAnswerId), hex(flags), std::to_string(rxTimeoutMs)},
                   output_.string())
    { }

    // The next line the server prints, waiting for it up to 30 s.
    std::string nextLine()
    {
        // Reads the whole file again on each round and hands out the line at index read_, so lines
        // come in order and none twice. When the time is up the returned text matches no expected
        // line, and the test fails instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream file(output_);
            std::vector<std::string> lines;
            for (std::string line; std::getline(file, line);) {
                lines.push_back(line);
            }
            // A line without its end may still be growing.
            if (lines.size() > read_ + 1 || (lines.size() == read_ + 1 && endsWithNewline())) {
                return lines[read_++];
            }
            std::this_thread::sleep_for(5ms);
        }
        return "(no line)";
    }
    // Ends the server through its quit object; its exit code.
    std::optional<int> quit(CanCalHandle client)
    {
        // The value does not matter, but its size does: one byte travels expedited, which fixes
        // the kind expected in the server's line.
        const uint8_t any = 1;
        EXPECT_EQ(canCalClientDownload(client, kQuitMux, &any, 1), MCAL_OK);
        EXPECT_EQ(nextLine(), served(CANCAL_REQUEST_EXPEDITED_DOWNLOAD, kQuitMux, MCAL_OK));
        return process_.waitForExit(10s);
    }

private:
    // Opened at its end, the file tells its size through tellg: 0 for an empty file and -1 for one
    // that could not be opened, and neither has a finished line.
    bool endsWithNewline() const
    {
        std::ifstream file(output_, std::ios::binary | std::ios::ate);
        if (file.tellg() <= 0) {
            return false;
        }
        file.seekg(-1, std::ios::end);
        return file.get() == '\n';
    }

    std::filesystem::path output_;
    orvek::test::ChildProcess process_;
    // Lines already handed out. Each request the server reports must be matched by one nextLine
    // call, or later expectations compare with the wrong line.
    size_t read_ = 0;
};

class BusServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(canCalSetBaudrate(kBusNet, 2), MCAL_OK); }
    void TearDown() override
    {
        if (h != nullptr) {
            EXPECT_EQ(canCalClose(h), MCAL_OK);
        }
    }
    // Starts the server and opens the client once the server listens.
    void start(uint32_t serverFlags, uint32_t clientFlags, int32_t serverRxTimeoutMs = 2000,
               int32_t clientRxTimeoutMs = 5000)
    {
        server.emplace(serverFlags, serverRxTimeoutMs);
        // The server prints this before it serves anything; a request sent earlier could be lost,
        // and the line left unread would put the later ones out of step.
        ASSERT_EQ(server->nextLine(), "ready");
        reopen(clientFlags, clientRxTimeoutMs);
    }
    void reopen(uint32_t clientFlags, int32_t clientRxTimeoutMs = 5000)
    {
        if (h != nullptr) {
            // Closed before the new open, so that the old handle is not lost and two clients never
            // listen for the same answers.
            ASSERT_EQ(canCalClose(h), MCAL_OK);
        }
        h = canCalOpen(kBusNet, kRequestId, kAnswerId, clientFlags, 1000, clientRxTimeoutMs);
        ASSERT_NE(h, nullptr);
    }
    void expectServed(int kind, uint32_t mux, CanCalResult result)
    {
        EXPECT_EQ(server->nextLine(), served(kind, mux, result));
    }
    // Both sides are still fine: a block round trip after the faults.
    void expectCleanRoundTrip()
    {
        // 1000 bytes take 143 segments, more than one block of 127, so the round trip also covers
        // the change from one block to the next.
        const std::vector<uint8_t> value = valueOf(1000, 77);
        ASSERT_EQ(canCalClientBlockDownload(h, 0x012FFF, value.data(), 1000), MCAL_OK);
        expectServed(CANCAL_REQUEST_BLOCK_DOWNLOAD, 0x012FFF, MCAL_OK);
        std::vector<uint8_t> back(1000);
        int32_t len = 1000;
        ASSERT_EQ(canCalClientBlockUpload(h, 0x012FFF, back.data(), &len), MCAL_OK);
        expectServed(CANCAL_REQUEST_BLOCK_UPLOAD, 0x012FFF, MCAL_OK);
        EXPECT_EQ(back, value);
    }
    void quitServer() { EXPECT_EQ(server->quit(h), 0) << "the server ends cleanly"; }

    // A client's block download of value played frame by frame, with crc
    // in the end frame; the server's answer to the end frame.
    std::array<uint8_t, 8> playBlockDownload(uint32_t mux, const std::vector<uint8_t>& value, uint16_t crc)
    {
        std::array<uint8_t, 8> reply{};
        int32_t len = 0;
        const auto size = uint32_t(value.size());
        // 0xC6 starts a block download that offers a CRC and gives the size. Object and size go
        // out low byte first; the size has three bytes here, so value must stay below 16 MiB.
        const uint8_t initiate[8] = {0xC6,          uint8_t(mux),       uint8_t(mux >> 8),   uint8_t(mux >> 16),
                                     uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), 0};
        EXPECT_EQ(canCalWriteRead(h, initiate, 8, reply.data(), &len), MCAL_OK);
        // The mask leaves out bits 2 to 4. Bit 2 says whether the server uses the CRC, which
        // differs between the cases: both 0xA4 and 0xA0 pass.
        EXPECT_EQ(reply[0] & 0xE3, 0xA0);
        uint8_t segment[8] = {};
        size_t position = 0;
        // Sends a single block and reads no acknowledgement in between, so value must fit in 127
        // segments, or 889 bytes, and in the block size the server asked for.
        for (uint8_t sequence = 1; position < value.size(); ++sequence) {
            const size_t count = std::min<size_t>(7, value.size() - position);
            std::fill_n(segment, 8, 0);
            // Bit 7 marks the last segment: 15 bytes go out as 0x01, 0x02 and 0x83.
            segment[0] = uint8_t(sequence | (position + count == value.size() ? 0x80 : 0));
            std::copy_n(value.begin() + ptrdiff_t(position), count, segment + 1);
            position += count;
            EXPECT_EQ(canCalSend(h, segment, 8), MCAL_OK);
        }
        EXPECT_EQ(canCalRead(h, reply.data(), &len), MCAL_OK);
        EXPECT_EQ(reply[0], 0xA2);
        // The end frame tells how many bytes of the last segment are unused. For 15 bytes,
        // lastBytes is 15 - 14 = 1, so 6 are unused and the command is 0xC1 | 6 << 2 = 0xD9.
        const size_t lastBytes = value.size() - (value.size() - 1) / 7 * 7;
        const uint8_t end[8] = {uint8_t(0xC1 | (7 - lastBytes) << 2), uint8_t(crc), uint8_t(crc >> 8)};
        EXPECT_EQ(canCalWriteRead(h, end, 8, reply.data(), &len), MCAL_OK);
        return reply;
    }

    std::optional<ServerProcess> server;
    CanCalHandle h = nullptr;
};

uint32_t abortCodeOf(const std::array<uint8_t, 8>& frame)
{
    // The code lies low byte first in bytes 4 to 7. The top byte is widened before the shift, as
    // shifting an int by 24 could reach the sign bit. Any other frame gives 0, which the tests
    // read as no abort.
    return frame[0] == 0x80 ? frame[4] | frame[5] << 8 | frame[6] << 16 | uint32_t(frame[7]) << 24 : 0;
}

TEST_F(BusServer, ExpeditedSegmentedAndBlockTransfersBothWays)
{
    ASSERT_NO_FATAL_FAILURE(start(kBlockFlags, CANCAL_FLAG_SDO_QUEUED));
    // 889 bytes fill one block of 127 segments exactly; the larger ones
    // take several blocks.
    const size_t sizes[] = {0, 1, 4, 5, 15, 889, 890, 1000, 30000};
    // The server keeps its CRC flag in both passes, so the first shows it working with a client
    // that does not use the CRC.
    for (uint32_t clientFlags : {uint32_t(CANCAL_FLAG_SDO_QUEUED), kBlockFlags}) {
        ASSERT_NO_FATAL_FAILURE(reopen(clientFlags));
        for (size_t size : sizes) {
            SCOPED_TRACE("size " + std::to_string(size) + ", client flags " + hex(clientFlags));
            // Gives each size an object of its own: 889 becomes 0x013379, and 30000 leaves 1328,
            // or 0x013530. No two sizes in the list share one.
            const uint32_t mux = 0x013000 + uint32_t(size % 0x1000);
            const std::vector<uint8_t> value = valueOf(size, uint8_t(clientFlags));
            ASSERT_EQ(canCalClientBlockDownload(h, mux, value.data(), int32_t(size)), MCAL_OK);
            expectServed(CANCAL_REQUEST_BLOCK_DOWNLOAD, mux, MCAL_OK);
            // Ten spare bytes: the upload must set len to the real size, and the resize below
            // would expose a wrong one.
            std::vector<uint8_t> back(size + 10);
            int32_t len = int32_t(back.size());
            ASSERT_EQ(canCalClientBlockUpload(h, mux, back.data(), &len), MCAL_OK);
            expectServed(CANCAL_REQUEST_BLOCK_UPLOAD, mux, MCAL_OK);
            back.resize(size_t(len));
            EXPECT_EQ(back, value);
            if (size == 0 || size > 1000) {
                continue;  // the normal transfers send no empty objects, and large ones take long
            }
            len = int32_t(size);
            ASSERT_EQ(canCalClientUpload(h, mux, back.data(), &len), MCAL_OK);
            expectServed(CANCAL_REQUEST_UPLOAD, mux, MCAL_OK);
            EXPECT_EQ(back, value);

            // Fresh contents, so that the block upload below shows that the normal download
            // replaced what the block download had stored.
            const std::vector<uint8_t> other = valueOf(size, 0x5A);
            ASSERT_EQ(canCalClientDownload(h, mux, other.data(), int32_t(size)), MCAL_OK);
            // Up to 4 bytes fit into the initiate request itself, and the server reports a
            // different kind for them.
            expectServed(size <= 4 ? CANCAL_REQUEST_EXPEDITED_DOWNLOAD : CANCAL_REQUEST_DOWNLOAD, mux, MCAL_OK);
            len = int32_t(size);
            ASSERT_EQ(canCalClientBlockUpload(h, mux, back.data(), &len), MCAL_OK);
            expectServed(CANCAL_REQUEST_BLOCK_UPLOAD, mux, MCAL_OK);
            EXPECT_EQ(back, other);
        }
    }
    quitServer();
}

TEST_F(BusServer, MissingObjectIsAbortedByTheServer)
{
    ASSERT_NO_FATAL_FAILURE(start(kBlockFlags, kBlockFlags));
    std::vector<uint8_t> buf(16);
    int32_t len = 16;
    EXPECT_EQ(canCalClientUpload(h, 0x014000, buf.data(), &len), ABORT);
    uint32_t code = 0;
    EXPECT_EQ(canCalGetAbortCode(h, &code), MCAL_OK);
    EXPECT_EQ(code, 0x06020000u);
    // The server's own line is checked too, so both ends agree that the transfer was aborted.
    expectServed(CANCAL_REQUEST_UPLOAD, 0x014000, ABORT);
    quitServer();
}

TEST_F(BusServer, CrcIsCheckedOnlyWhenBothSidesUseIt)
{
    const std::vector<uint8_t> value = valueOf(15, 3);
    // The same starting value 0 as the peer code uses; another would give a CRC the server does
    // not compute.
    const uint16_t rightCrc = canCalCalcCRC(value.data(), 15, 0);
    struct Case {
        const char* what;
        uint32_t serverFlags;
        uint16_t crc;
        CanCalResult serverResult;
        uint32_t abortCode;  // 0: the server's end answer
    };
    // Flipping one bit makes the CRC surely wrong. The same wrong value must fail with a server
    // that uses the CRC and pass with one that does not.
    const Case cases[] = {
        {"right CRC", kBlockFlags, rightCrc, MCAL_OK, 0},
        {"wrong CRC", kBlockFlags, uint16_t(rightCrc ^ 0x8000), MCAL_CRC_ERROR, 0x05040004},
        {"wrong CRC to a server without CRC", CANCAL_FLAG_SDO_QUEUED, uint16_t(rightCrc ^ 0x8000), MCAL_OK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(start(c.serverFlags, kBlockFlags));
        const std::array<uint8_t, 8> answer = playBlockDownload(0x015000, value, c.crc);
        EXPECT_EQ(abortCodeOf(answer), c.abortCode);
        if (c.abortCode == 0) {
            EXPECT_EQ(answer[0], 0xA1);
        }
        expectServed(CANCAL_REQUEST_BLOCK_DOWNLOAD, 0x015000, c.serverResult);
        // The failed transfer must leave nothing behind: the same server and the same client
        // handle go on with an ordinary block transfer.
        expectCleanRoundTrip();
        quitServer();
    }
}

TEST_F(BusServer, WrongSequenceNumberIsAbortedOnBothSides)
{
    ASSERT_NO_FATAL_FAILURE(start(kBlockFlags, kBlockFlags));
    const std::vector<uint8_t> value = valueOf(15, 9);
    // Stores the object through the library first, so that the upload played below has three
    // segments to fetch.
    ASSERT_EQ(canCalClientBlockDownload(h, 0x016000, value.data(), 15), MCAL_OK);
    expectServed(CANCAL_REQUEST_BLOCK_DOWNLOAD, 0x016000, MCAL_OK);

    // A client's block upload whose acknowledgement claims 128 segments.
    std::array<uint8_t, 8> reply{};
    int32_t len = 0;
    // 0xA4 asks for a block upload with CRC of index 0x6000, subindex 1, in blocks of 127
    // segments. The answer 0xC6 agrees to the CRC and gives the size.
    const uint8_t initiate[8] = {0xA4, 0x00, 0x60, 0x01, 127, 0};
    ASSERT_EQ(canCalWriteRead(h, initiate, 8, reply.data(), &len), MCAL_OK);
    EXPECT_EQ(reply[0], 0xC6);
    // 0xA3 makes the server send its first block. The name hides the fixture's start() for the
    // rest of this test.
    const uint8_t start[8] = {0xA3};
    ASSERT_EQ(canCalSend(h, start, 8), MCAL_OK);
    for (uint8_t sequence : {0x01, 0x02, 0x83}) {
        ASSERT_EQ(canCalRead(h, reply.data(), &len), MCAL_OK);
        EXPECT_EQ(reply[0], sequence);
    }
    // 128 is more than the three segments sent and more than a block can hold, so the server
    // cannot accept it as the last sequence number received.
    const uint8_t ack[8] = {0xA2, 128, 127};
    ASSERT_EQ(canCalWriteRead(h, ack, 8, reply.data(), &len), MCAL_OK);
    EXPECT_EQ(abortCodeOf(reply), 0x05040003u);
    expectServed(CANCAL_REQUEST_BLOCK_UPLOAD, 0x016000, MCAL_WRONG_SERVER_ANSWER);
    expectCleanRoundTrip();
    quitServer();
}

// A client's block download that loses segment 4 of its first block on the
// way: the server asks for the rest once, with one acknowledgement per
// block, and keeps the data whole.
TEST_F(BusServer, LostSegmentIsAskedForOncePerBlock)
{
    const std::vector<uint8_t> value = valueOf(140, 21);  // 20 segments
    const uint16_t crc = canCalCalcCRC(value.data(), int32_t(value.size()), 0);
    for (uint32_t serverFlags : {kBlockFlags, uint32_t(CANCAL_FLAG_SDO_QUEUED)}) {
        SCOPED_TRACE("server flags " + hex(serverFlags));
        // The client's timeout of 1 s is shorter than the server's 2 s, so the wait for silence
        // further down ends before the server gives up on the transfer.
        ASSERT_NO_FATAL_FAILURE(start(serverFlags, kBlockFlags, 2000, 1000));
        const uint32_t mux = 0x018000;
        std::array<uint8_t, 8> reply{};
        int32_t len = 0;
        const uint8_t initiate[8] = {0xC6, 0x00, 0x80, 0x01, uint8_t(value.size())};
        ASSERT_EQ(canCalWriteRead(h, initiate, 8, reply.data(), &len), MCAL_OK);
        // Ignores only bit 2, the server's CRC support, which the two passes set differently.
        ASSERT_EQ(reply[0] & 0xFB, 0xA0);
        size_t position = 0;
        int blockSize = reply[4];
        int blocks = 0;
        for (;;) {
            ++blocks;
            // at runs ahead through the block while position stays at the last acknowledged byte,
            // so the next block starts again from what the server really has.
            size_t at = position;
            for (int sequence = 1; sequence <= blockSize && at < value.size(); ++sequence) {
                uint8_t segment[8] = {};
                const size_t count = std::min<size_t>(7, value.size() - at);
                segment[0] = uint8_t(sequence | (at + count == value.size() ? 0x80 : 0));
                std::copy_n(value.begin() + ptrdiff_t(at), count, segment + 1);
                at += count;
                if (blocks == 1 && sequence == 4) {
                    // at has already moved past these bytes: the segment counts as sent and the
                    // following ones keep their numbers, which is how the server sees the gap.
                    continue;  // lost on the way
                }
                ASSERT_EQ(canCalSend(h, segment, 8), MCAL_OK);
            }
            ASSERT_EQ(canCalRead(h, reply.data(), &len), MCAL_OK) << "block " << blocks;
            ASSERT_EQ(reply[0], 0xA2) << "block " << blocks;
            if (blocks == 1) {
                EXPECT_EQ(reply[1], 3) << "three segments in order";
            }
            // After the first block this gives 3 * 7 = 21, so the second block begins with the
            // lost segment and carries the remaining 119 bytes in 17 segments, if the block size
            // asked for allows.
            position = std::min(position + size_t(reply[1]) * 7, value.size());
            blockSize = reply[2];
            if (position == value.size()) {
                break;
            }
        }
        EXPECT_EQ(canCalRead(h, reply.data(), &len), CAN_RX_TIMEOUT) << "no further acknowledgement";
        const uint8_t end[8] = {0xC1, uint8_t(crc), uint8_t(crc >> 8)};  // 140 bytes: the last segment is full
        ASSERT_EQ(canCalWriteRead(h, end, 8, reply.data(), &len), MCAL_OK);
        EXPECT_EQ(reply[0], 0xA1);
        expectServed(CANCAL_REQUEST_BLOCK_DOWNLOAD, mux, MCAL_OK);

        // Reading the object back shows that the segments sent twice were stored once and in
        // order.
        std::vector<uint8_t> back(value.size());
        len = int32_t(back.size());
        ASSERT_EQ(canCalClientBlockUpload(h, mux, back.data(), &len), MCAL_OK);
        expectServed(CANCAL_REQUEST_BLOCK_UPLOAD, mux, MCAL_OK);
        EXPECT_EQ(back, value);
        quitServer();
    }
}

TEST_F(BusServer, TimeoutsAreAbortedOnBothSides)
{
    // The server's 300 ms run out well before the client's 2 s, so the read below receives the
    // server's abort instead of timing out itself.
    ASSERT_NO_FATAL_FAILURE(start(kBlockFlags, kBlockFlags, 300, 2000));

    // A client that starts a block download and falls silent: the server
    // times out waiting for the segments.
    std::array<uint8_t, 8> reply{};
    int32_t len = 0;
    const uint8_t initiate[8] = {0xC6, 0x00, 0x70, 0x01, 15};
    ASSERT_EQ(canCalWriteRead(h, initiate, 8, reply.data(), &len), MCAL_OK);
    // Compared without a mask, since both sides use the CRC here and bit 2 must be set.
    EXPECT_EQ(reply[0], 0xA4);
    ASSERT_EQ(canCalRead(h, reply.data(), &len), MCAL_OK);
    EXPECT_EQ(abortCodeOf(reply), 0x05040000u);
    expectServed(CANCAL_REQUEST_BLOCK_DOWNLOAD, 0x017000, CAN_RX_TIMEOUT);

    // A server that never answers: the client times out and tells it.
    std::vector<uint8_t> buf(16);
    len = 16;
    EXPECT_EQ(canCalClientBlockUpload(h, kStallMux, buf.data(), &len), CAN_RX_TIMEOUT);
    // The server is back in its wait when the abort arrives, so it reports a wait that ended with
    // ABORT and not a served request.
    EXPECT_EQ(server->nextLine(), "wait " + std::to_string(ABORT)) << "the client's abort reached the server";

    expectCleanRoundTrip();
    quitServer();
}

}  // namespace
}  // namespace obexa::test
