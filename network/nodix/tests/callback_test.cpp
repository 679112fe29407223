// The library in callback mode: its worker receives and reports.

#include "client_reading.h"
#include "nodix_network_test.h"
#include "simulator_process.h"
#include "test_devices.h"

#include "testsupport/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace nodixtest {
namespace {

// Compared as a whole, so a check covers the reason and the client index together.
struct Report {
    int reason;
    int client;
    bool operator==(const Report&) const = default;
};

// What the callback saw, for the test thread to wait on.
struct Reports {
    std::mutex mutex;
    std::condition_variable arrived;
    // Guarded by mutex, since the callback appends while the test thread reads; the two atomics
    // below are used outside the lock.
    std::vector<Report> seen;
    std::atomic<bool> libraryClosed = false;
    std::atomic<int> afterClose = 0;

    // The count is the total since the test began, not the number of new reports. When the
    // patience runs out it returns what has arrived, so callers must check the size or the
    // contents.
    std::vector<Report> waitFor(size_t count)
    {
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, orvek::test::kPatience, [&] { return seen.size() >= count; });
        return seen;
    }
    std::vector<Report> snapshot()
    {
        std::lock_guard lock(mutex);
        return seen;
    }
};

// The callback receives no context argument, so it reaches the running test's reports through this
// pointer.
Reports* reports = nullptr;

int recordReport(int reason, int client, int reserved)
{
    EXPECT_EQ(reserved, 0);
    if (reports->libraryClosed)
        ++reports->afterClose;
    std::lock_guard lock(reports->mutex);
    reports->seen.push_back({reason, client});
    reports->arrived.notify_all();
    return 0;
}

class CallbackTest : public NodixNetworkTest {
protected:
    void SetUp() override
    {
        NodixNetworkTest::SetUp();
        reports = &reports_;
    }
    void TearDown() override
    {
        // The pointer is cleared last, so a callback that arrives during the base teardown still
        // finds its reports.
        NodixNetworkTest::TearDown();
        reports = nullptr;
    }
    // Lets datagrams already on their way arrive and be handled.
    static void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

    Reports reports_;
};

TEST_F(CallbackTest, ReportsDiscoveriesAcknowledgementsAndRejections)
{
    SimulatorProcess simulator(plainDevice("02:00:00:00:00:01", "one", "password pw\n") +
                               plainDevice("02:00:00:00:00:02", "two", "discover twice\n"));
    ASSERT_EQ(nodixInit(10, recordReport), NODIX_OK);
    ASSERT_EQ(nodixEnumerate(0, 0), NODIX_OK);
    // One reply from the first device and two from the second make three.
    auto seen = reports_.waitFor(3);
    ASSERT_EQ(seen.size(), 3u);
    settle();
    ASSERT_EQ(clientCount(), 2);
    // The order in which two devices answer is not fixed, so their indexes are looked up by MAC.
    const int first = clientWithMac(kFirstMac);
    const int second = clientWithMac(kSecondMac);
    // The device answering twice is reported twice under one index.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Report{NODIX_REASON_DISCOVERED, second}), 2);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Report{NODIX_REASON_DISCOVERED, first}), 1);

    ASSERT_EQ(nodixSetConfData(nullptr, nullptr), NODIX_OK);
    EXPECT_EQ(nodixConfigure(nullptr, first, "pw", 0), NODIX_OK);
    // Three discoveries came before, so the acknowledgement is the fourth report and the last
    // element.
    EXPECT_EQ(reports_.waitFor(4).back(), (Report{NODIX_REASON_ACK, first}));
    // NODIX_OK is expected even with the wrong password; the device's refusal comes through the
    // callback.
    EXPECT_EQ(nodixConfigure(nullptr, first, "wrong", 0), NODIX_OK);
    EXPECT_EQ(reports_.waitFor(5).back(), (Report{NODIX_REASON_NACK, first}));

    // An answer from a device the table does not hold comes with index 0.
    // The table is cleared and the three answers come back before the
    // device that will not answer takes the simulator's place.
    const size_t answered = reports_.snapshot().size();
    ASSERT_EQ(nodixEnumerate(1, 0), NODIX_OK);
    ASSERT_EQ(reports_.waitFor(answered + 3).size(), answered + 3);
    simulator.reload(plainDevice("02:00:00:00:00:03", "three", "discover silent\n"));
    const size_t before = reports_.snapshot().size();
    // The device has no table entry, so it is addressed by its MAC, with index 0.
    EXPECT_EQ(nodixConfigure(kThirdMac, 0, nullptr, 0), NODIX_OK);
    EXPECT_EQ(reports_.waitFor(before + 1).back(), (Report{NODIX_REASON_ACK, 0}));
}

TEST_F(CallbackTest, AFullTableReportsNothingMore)
{
    SimulatorProcess simulator(plainDevice("02:00:00:00:00:01", "one") + plainDevice("02:00:00:00:00:02", "two"));
    // With room for one device, whichever reply comes second finds the table full.
    ASSERT_EQ(nodixInit(1, recordReport), NODIX_OK);
    ASSERT_EQ(nodixEnumerate(0, 0), NODIX_OK);
    reports_.waitFor(1);
    // Waiting for one report alone would not show that a second never comes.
    settle();
    EXPECT_EQ(reports_.snapshot(), (std::vector<Report>{{NODIX_REASON_DISCOVERED, 1}}));
    EXPECT_EQ(clientCount(), 1);
}

TEST_F(CallbackTest, HostileDatagramsAreNeitherStoredNorReportedAndTheWorkerGoesOn)
{
    SimulatorProcess simulator(plainDevice("02:00:00:00:00:01", "spoilt", "discover garbage\nconfig garbage\n"));
    ASSERT_EQ(nodixInit(10, recordReport), NODIX_OK);
    std::vector<uint8_t> ack(54, 0);
    // A bare 54-byte header with the magic in bytes 0 to 3 and 5 in the low byte of the type. The
    // header check accepts it, so the variants fail by their size.
    ack[0] = 0xAF, ack[1] = 0xFE, ack[2] = 0xBA, ack[3] = 0xFF, ack[19] = 5;
    std::vector<uint8_t> oversized = ack;
    oversized.resize(600, 0);
    // In turn: no bytes at all, 53 bytes and so one short of a header, 600 bytes, and 1000 bytes.
    // The last two exceed the 512-byte limit and are dropped whole.
    for (const std::vector<uint8_t>& hostile :
         {std::vector<uint8_t>{}, std::vector<uint8_t>(ack.begin(), ack.end() - 1), oversized,
          std::vector<uint8_t>(1000, 0xAF)})
        sendToLibrary(hostile);
    ASSERT_EQ(nodixEnumerate(0, 0), NODIX_OK);
    ASSERT_EQ(nodixSetConfData(nullptr, nullptr), NODIX_OK);
    ASSERT_EQ(nodixConfigure(kFirstMac, 0, nullptr, 0), NODIX_OK);
    // Both requests, the enumeration and the configuration, must have reached the simulator before
    // an empty report list means anything.
    simulator.waitForReceived(2);
    settle();
    EXPECT_TRUE(reports_.snapshot().empty());
    EXPECT_EQ(clientCount(), 0);

    simulator.reload(plainDevice("02:00:00:00:00:01", "mended"));
    ASSERT_EQ(nodixEnumerate(0, 0), NODIX_OK);
    // The same worker, without a new initialisation, has to handle a good reply. Index 1 shows
    // that none of the earlier datagrams took an entry.
    EXPECT_EQ(reports_.waitFor(1), (std::vector<Report>{{NODIX_REASON_DISCOVERED, 1}}));
    EXPECT_EQ(deviceName(1), "mended");
}

TEST_F(CallbackTest, NoCallbackRunsAfterCleanupReturns)
{
    SimulatorProcess simulator(plainDevice("02:00:00:00:00:01", "slow", "discover late\ndelay 200\n"));
    ASSERT_EQ(nodixInit(10, recordReport), NODIX_OK);
    ASSERT_EQ(nodixEnumerate(0, 0), NODIX_OK);
    // The device answers late, so cleanup runs with a reply still outstanding.
    ASSERT_EQ(nodixCleanup(), NODIX_OK);
    // Set only after cleanup has returned, so a callback that runs during cleanup is not counted.
    reports_.libraryClosed = true;
    // Gives the late reply time to arrive, so that a callback after cleanup would be noticed.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(reports_.afterClose, 0);
    // The port is free again for the next caller.
    ASSERT_EQ(nodixInit(10, recordReport), NODIX_OK);
    ASSERT_EQ(nodixEnumerate(0, 0), NODIX_OK);
    // Exactly one report in total also means that none came from the session before cleanup.
    EXPECT_EQ(reports_.waitFor(1).size(), 1u);
}

}  // namespace
}  // namespace nodixtest
