// The SDO client over the real virtual bus: libObexa on its own handle,
// the scripted server on a VYLAN handle of its own in another thread, both
// through libvylan and the driver host.

#include "bus_host.h"
#include "obexa/obexa.h"
#include "scripted_sdo_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <future>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

// Every canOpen and canClose of the process passes here on its way to
// libvylan, so that the test counts the VYLAN handles left open.
namespace {
// Atomic because the transfers of some tests run in threads of their own beside the test's thread.
std::atomic<int> openVylanHandles{0};

// RTLD_NEXT skips the definition in this program and finds the one behind it in the search order.
// Fn must be the true type of that function, since the cast checks nothing.
template <typename Fn>
Fn nextDefinition(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" VYLAN_RESULT canOpen(int32_t net, uint32_t mode, int32_t txqueuesize, int32_t rxqueuesize, int32_t txtimeout,
                                int32_t rxtimeout, VYLAN_HANDLE* handle)
{
    static const auto real = nextDefinition<PFN_canOpen>("canOpen");
    const VYLAN_RESULT result = real(net, mode, txqueuesize, rxqueuesize, txtimeout, rxtimeout, handle);
    // Adds 1 on success and 0 otherwise: a failed open leaves nothing to close.
    openVylanHandles += result == VYLAN_SUCCESS;
    return result;
}

extern "C" VYLAN_RESULT canClose(VYLAN_HANDLE handle)
{
    static const auto real = nextDefinition<PFN_canClose>("canClose");
    const VYLAN_RESULT result = real(handle);
    openVylanHandles -= result == VYLAN_SUCCESS;
    return result;
}

namespace obexa::test {
namespace {

constexpr int32_t kNet = kBusNet;
constexpr int32_t kRequestId = 0x601;
constexpr int32_t kAnswerId = 0x581;
constexpr uint16_t kIndex = 0x2000;
constexpr uint8_t kSub = 1;
// The index fills the low 16 bits and the subindex the next 8: 0x2000 and 1 give 0x012000.
constexpr uint32_t kMux = kIndex | kSub << 16;

// Gives 5, 18, 31 and so on. 13 is odd, so no value repeats within 256 bytes and a segment lost or
// out of place shows up in the comparison.
std::vector<uint8_t> pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    }
    return bytes;
}

// The scripted server on its own VYLAN handle, served by a thread until
// the handle is closed.
class BusSdoServer {
public:
    explicit BusSdoServer(ScriptedSdoServer& script) : script_(script)
    {
        // EXPECT rather than ASSERT, which cannot be used in a constructor. The id is added before
        // the thread starts, so the server already hears the client's first frame when the test
        // goes on.
        EXPECT_EQ(canOpen(kNet, 0, 16, 16, 1000, 0, &handle_), VYLAN_SUCCESS);
        EXPECT_EQ(canIdAdd(handle_, kRequestId), VYLAN_SUCCESS);
        thread_ = std::thread([this] { serve(); });
    }
    ~BusSdoServer()
    {
        // Closing the handle ends the read the thread blocks in.
        EXPECT_EQ(canClose(handle_), VYLAN_SUCCESS);
        // Only after the close: joined earlier, the thread would still sit in its read and the
        // join would not return.
        thread_.join();
    }

    // Waits until the server has received count frames.
    bool waitForRequests(size_t count)
    {
        std::unique_lock lock(mutex_);
        return received_.wait_for(lock, 10s, [&] { return script_.requests().size() >= count; });
    }
    // The abort may reach the server after the client's call has returned, so this waits up to 10
    // s for it and returns an empty optional when none came.
    std::optional<uint32_t> abortReceived()
    {
        std::unique_lock lock(mutex_);
        received_.wait_for(lock, 10s, [&] { return script_.lastAbortReceived().has_value(); });
        return script_.lastAbortReceived();
    }
    std::vector<uint8_t> object(uint16_t index, uint8_t subindex)
    {
        std::lock_guard lock(mutex_);
        return script_.object(index, subindex);
    }

private:
    // The mutex is held only while the script runs, not during the read or the writes, so a test
    // can look at the script while the thread waits for a frame.
    void serve()
    {
        for (;;) {
            CMSG request{};
            int32_t count = 1;
            if (canRead(handle_, &request, &count, nullptr) != VYLAN_SUCCESS) {
                return;
            }
            std::vector<CMSG> answers;
            {
                std::lock_guard lock(mutex_);
                answers = script_.onFrame(request);
            }
            received_.notify_all();
            for (const CMSG& answer : answers) {
                int32_t one = 1;
                canWrite(handle_, &answer, &one, nullptr);
            }
        }
    }

    // Not owned: the script must outlive the server. The tests keep it in the fixture and the
    // server in the test body, which ends first.
    ScriptedSdoServer& script_;
    VYLAN_HANDLE handle_ = VYLAN_NO_HANDLE;
    std::mutex mutex_;
    std::condition_variable received_;
    std::thread thread_;
};

class BusSdo : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(canCalSetBaudrate(kNet, 2), MCAL_OK); }
    void TearDown() override
    {
        if (h != nullptr) {
            EXPECT_EQ(canCalClose(h), MCAL_OK);
        }
        // The server was a local of the test body and has closed its handle by now, so anything
        // above 0 was left open by the library.
        EXPECT_EQ(openVylanHandles, 0);
    }
    void open(int32_t rxTimeoutMs = 2000)
    {
        h = canCalOpen(kNet, kRequestId, kAnswerId, CANCAL_FLAG_SDO, 1000, rxTimeoutMs);
        ASSERT_NE(h, nullptr);
    }

    // An upload in another thread, already waiting for the answer of a
    // silent server.
    std::future<CanCalResult> uploadWaitingForAnAnswer(BusSdoServer& server)
    {
        // launch::async forces a thread of its own. A deferred call would start only at get(), and
        // the wait for its request below would run out.
        auto upload = std::async(std::launch::async, [this] {
            uint8_t buf[8];
            int32_t len = 8;
            return canCalClientUpload(h, kMux, buf, &len);
        });
        EXPECT_TRUE(server.waitForRequests(1));
        // The client has queued its request; give it the moment it needs
        // to enter its read.
        std::this_thread::sleep_for(200ms);
        return upload;
    }

    ScriptedSdoServer script{kRequestId, kAnswerId};
    CanCalHandle h = nullptr;
};

TEST_F(BusSdo, ExpeditedAndSegmentedTransfersBothWays)
{
    BusSdoServer server(script);
    open();
    EXPECT_EQ(openVylanHandles, 2) << "the server's handle and the client's";
    // 4 bytes are the most an expedited transfer carries and 5 the fewest that need segments; 100
    // bytes take 15 segments. The buffer of 128 is larger than each value, so len must come back
    // reduced.
    for (size_t size : {1u, 4u, 5u, 100u}) {
        const std::vector<uint8_t> value = pattern(size);
        ASSERT_EQ(canCalClientDownload(h, kMux, value.data(), int32_t(size)), MCAL_OK) << size;
        EXPECT_EQ(server.object(kIndex, kSub), value) << size;
        std::vector<uint8_t> back(128);
        int32_t len = 128;
        ASSERT_EQ(canCalClientUpload(h, kMux, back.data(), &len), MCAL_OK) << size;
        ASSERT_EQ(len, int32_t(size));
        back.resize(size);
        EXPECT_EQ(back, value);
    }
}

TEST_F(BusSdo, ServerAbortReachesTheCaller)
{
    script.abortEveryTransfer(0x06020000);
    BusSdoServer server(script);
    open();
    uint8_t buf[8];
    int32_t len = 8;
    EXPECT_EQ(canCalClientUpload(h, kMux, buf, &len), ABORT);
    uint32_t code = 0;
    ASSERT_EQ(canCalGetAbortCode(h, &code), MCAL_OK);
    EXPECT_EQ(code, 0x06020000u);
}

TEST_F(BusSdo, ToggleErrorIsAbortedOnTheBus)
{
    // 30 bytes need five segments, so the transfer is segmented and has toggle bits to get wrong.
    script.setObject(kIndex, kSub, pattern(30));
    script.flipToggleOfSegment(1);
    BusSdoServer server(script);
    open();
    std::vector<uint8_t> buf(30);
    int32_t len = 30;
    EXPECT_EQ(canCalClientUpload(h, kMux, buf.data(), &len), MCAL_TOGGLE_ERROR);
    EXPECT_EQ(server.abortReceived(), 0x05030000u);
}

TEST_F(BusSdo, SilentServerTimesOut)
{
    script.silentFrom(0);
    BusSdoServer server(script);
    // A short timeout keeps the test quick; the client still has to tell the silent server that it
    // gave up.
    open(200);
    uint8_t buf[8];
    int32_t len = 8;
    EXPECT_EQ(canCalClientUpload(h, kMux, buf, &len), CAN_RX_TIMEOUT);
    EXPECT_EQ(server.abortReceived(), 0x05040000u);
}

TEST_F(BusSdo, AbortFromAnotherThreadCancelsAWaitingTransfer)
{
    script.silentFrom(0);
    BusSdoServer server(script);
    // 30 s is longer than the 10 s the test waits below, so a timeout of the read cannot pass for
    // the cancellation.
    open(30000);
    auto upload = uploadWaitingForAnAnswer(server);
    EXPECT_EQ(canCalAbort(h), MCAL_OK);
    ASSERT_EQ(upload.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(upload.get(), MCAL_OPERATION_ABORTED);
    EXPECT_EQ(server.abortReceived(), 0x08000021u);
}

TEST_F(BusSdo, CloseFromAnotherThreadEndsAWaitingTransfer)
{
    script.silentFrom(0);
    BusSdoServer server(script);
    open(30000);
    auto upload = uploadWaitingForAnAnswer(server);
    EXPECT_EQ(canCalClose(h), MCAL_OK);
    ASSERT_EQ(upload.wait_for(10s), std::future_status::ready);
    // Which error the transfer ends with is left open; it must only end and not report success.
    EXPECT_NE(upload.get(), MCAL_OK);
    int32_t count = 0;
    EXPECT_EQ(canCalGetByteCount(h, &count), MCAL_INVALID_HANDLE);
    // Already closed: TearDown would otherwise close the handle a second time and fail.
    h = nullptr;
}

TEST_F(BusSdo, RefusedOpensLeaveNoVylanHandle)
{
    EXPECT_EQ(canCalOpen(kNet, -1, -1, 0, 100, 100), nullptr);
    // 0x800 is one above 0x7FF, the largest 11-bit CAN id.
    EXPECT_EQ(canCalOpen(kNet, 0x800, kAnswerId, 0, 100, 100), nullptr);
    EXPECT_EQ(canCalOpen(kNet, kRequestId, -1, CANCAL_FLAG_SDO, 100, 100), nullptr);
    EXPECT_EQ(canCalOpen(43, kRequestId, kAnswerId, CANCAL_FLAG_SDO, 100, 100), nullptr) << "no such net";
    EXPECT_EQ(openVylanHandles, 0);
}

}  // namespace
}  // namespace obexa::test
