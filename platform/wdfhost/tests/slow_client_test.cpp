// Clients that read slowly or not at all: the host keeps what the socket
// does not take in a backlog and sends every byte of it once, in order.

#include "test_driver_codes.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"
#include "wdfhost/host.h"
#include "wdfhost/ntstatus.h"
#include "wdfhost/wire.h"
#include "wdfhost/wire_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace wdf;
using orvek::test::ChildProcess;

namespace {

// Far more completion bytes than any socket buffer holds; every 20th
// completion is larger than the socket takes at once, so the host sends
// it in parts.
constexpr uint32_t kRequests = 400;

// Requests 19, 39 and so on up to 399 are the 20 large ones, so a full run echoes 20 * 300,000 +
// 380 * 8000 = 9,040,000 bytes.
uint32_t echoSize(uint32_t request)
{
    return request % 20 == 19 ? 300'000 : 8000;
}

class SlowClientTest : public testing::Test {
protected:
    // Runs after the test body, whose clients are locals and already closed, so each test also
    // checks that the host ends with kHostExitOk.
    ~SlowClientTest() override
    {
        host_.terminate();
        EXPECT_EQ(host_.waitForExit(std::chrono::seconds(20)), std::optional<int>(kHostExitOk));
    }

    // Started when the fixture is built, and GoogleTest builds a new fixture for each test, so the
    // driver's counters begin at zero.
    ChildProcess host_{orvek::test::binPath("wdfhost_test_host").string()};
};

// A client on a raw socket whose receive buffer is as small as the system
// allows, so completions pile up on the host's side.
class SlowClient {
public:
    SlowClient()
    {
        // The host was launched only a moment ago and may not listen yet, so the connect is
        // retried. After 20 seconds fd_ stays negative, which connected() reports. CAN2A is the
        // default name deviceAdd gives board index 0: 42 is 2A in hexadecimal.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((fd_ = wire::connectSocket(orvek::test::runtimeFolder() / "CAN2A")) < 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const int tiny = 1;
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &tiny, sizeof tiny);
    }
    ~SlowClient() { die(); }
    SlowClient(const SlowClient&) = delete;
    SlowClient& operator=(const SlowClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    // Drops the connection without a message to the host, whatever is still unread. Setting fd_ to
    // -1 lets the destructor call this again after a test has done so.
    void die()
    {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

    // Sends the header, then the input if there is any, and returns the id to match against the
    // completion. It does not wait for the answer, so requests can pile up. A failed send is
    // recorded as a test failure, but the id is still returned.
    uint32_t send(wire::Kind kind, uint32_t file, uint32_t code, const std::vector<uint8_t>& input = {},
                  uint32_t outputLength = 0)
    {
        wire::MessageHeader header;
        header.kind = uint32_t(kind);
        header.requestId = nextId_++;
        header.fileId = file;
        header.controlCode = code;
        header.inputLength = uint32_t(input.size());
        header.outputLength = outputLength;
        const auto encoded = wire::encode(header);
        EXPECT_TRUE(wire::sendAll(fd_, encoded.data(), encoded.size()));
        if (!input.empty()) {
            EXPECT_TRUE(wire::sendAll(fd_, input.data(), input.size()));
        }
        return header.requestId;
    }

    struct Completion {
        wire::MessageHeader header;
        std::vector<uint8_t> data;
    };
    // Takes the next completion in arrival order, whichever request it answers. The result is
    // empty if no byte arrives within 20 seconds, the stream ends early or the header is not
    // acceptable.
    std::optional<Completion> receive()
    {
        pollfd ready{fd_, POLLIN, 0};
        if (poll(&ready, 1, 20000) <= 0)
            return std::nullopt;
        uint8_t raw[wire::kHeaderSize];
        if (!wire::receiveAll(fd_, raw, sizeof raw))
            return std::nullopt;
        Completion completion{wire::decode(raw), {}};
        // The length is checked before the resize, so a garbled header gives no result instead of
        // asking for a huge buffer.
        if (completion.header.kind != uint32_t(wire::Kind::Completion) ||
            completion.header.outputLength > wire::kMaxPayload)
            return std::nullopt;
        completion.data.resize(completion.header.outputLength);
        if (!wire::receiveAll(fd_, completion.data.data(), completion.data.size()))
            return std::nullopt;
        return completion;
    }

    uint32_t open()
    {
        send(wire::Kind::Create, 0, 0);
        const auto created = receive();
        return created && created->header.status == STATUS_SUCCESS ? created->header.fileId : 0;
    }

private:
    int fd_ = -1;
    uint32_t nextId_ = 1;
};

// Every echo carries bytes of its own, so a byte sent twice or lost shows.
std::vector<uint8_t> echoBytes(uint32_t request)
{
    std::vector<uint8_t> bytes(echoSize(request));
    for (uint32_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(request * 31 + i * 7 + (i >> 8));
    return bytes;
}

// The next completion is taken as the answer, so the client must have nothing else outstanding. A
// missing or wrongly sized answer gives all zeros, which the polling loops below treat as not
// there yet.
TestCounters counters(SlowClient& client, uint32_t file)
{
    client.send(wire::Kind::DeviceControl, file, kTestCounters, {}, sizeof(TestCounters));
    const auto answer = client.receive();
    TestCounters result{};
    if (answer && answer->data.size() == sizeof result)
        std::memcpy(&result, answer->data.data(), sizeof result);
    return result;
}

TEST_F(SlowClientTest, PiledUpCompletionsArriveOnceInOrderByteForByte)
{
    SlowClient client;
    ASSERT_TRUE(client.connected());
    const uint32_t file = client.open();
    ASSERT_NE(file, 0u);

    std::vector<uint32_t> ids;
    // All 400 requests go out before the first receive, so the host has to go on reading requests
    // while their answers wait.
    for (uint32_t i = 0; i < kRequests; ++i)
        ids.push_back(client.send(wire::Kind::DeviceControl, file, kTestEcho, echoBytes(i), echoSize(i)));
    for (uint32_t i = 0; i < kRequests; ++i) {
        const auto completion = client.receive();
        ASSERT_TRUE(completion) << "completion " << i;
        ASSERT_EQ(completion->header.requestId, ids[i]);
        ASSERT_EQ(completion->header.status, STATUS_SUCCESS);
        ASSERT_EQ(completion->header.information, echoSize(i));
        ASSERT_EQ(completion->data, echoBytes(i)) << "completion " << i;
    }
    // Nothing follows the last one but the answer to the next request.
    const uint32_t last = client.send(wire::Kind::DeviceControl, file, kTestEcho, {0x5A}, 1);
    // A stray byte left over from the backlog would be read here as the start of the header and
    // spoil the id.
    const auto next = client.receive();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->header.requestId, last);
    EXPECT_EQ(next->data, std::vector<uint8_t>{0x5A});
}

TEST_F(SlowClientTest, ClientDyingWithABacklogLeavesTheHostServingTheNext)
{
    // A second connection does the watching: the dying client's own counters answer would queue
    // behind its unread echoes.
    SlowClient observer;
    const uint32_t observerFile = observer.open();
    ASSERT_NE(observerFile, 0u);
    {
        SlowClient dying;
        const uint32_t file = dying.open();
        ASSERT_NE(file, 0u);
        for (uint32_t i = 0; i < kRequests; ++i)
            dying.send(wire::Kind::DeviceControl, file, kTestEcho, echoBytes(i), echoSize(i));
        // One connection's requests run in order: once the last one is
        // parked, every echo has been answered into the backlog.
        dying.send(wire::Kind::DeviceControl, file, kTestPark);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (counters(observer, observerFile).parked != 1 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(counters(observer, observerFile).parked, 1u);
        dying.die();
    }

    TestCounters seen{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((seen = counters(observer, observerFile)).closes == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(seen.parked, 0u);
    // Only the driver's cancel routines count cancels. The 1 shows that the parked request ended
    // through cancelParked and not through releaseParked in fileCleanup, which leaves the count
    // alone.
    EXPECT_EQ(seen.cancels, 1u);
    EXPECT_EQ(seen.closes, 1u);

    SlowClient next;
    const uint32_t file = next.open();
    ASSERT_NE(file, 0u);
    const uint32_t id = next.send(wire::Kind::DeviceControl, file, kTestEcho, echoBytes(7), echoSize(7));
    const auto echo = next.receive();
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->header.requestId, id);
    EXPECT_EQ(echo->data, echoBytes(7));
}

}  // namespace
