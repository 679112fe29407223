// Two Ethernet adapters: a pair of virtual interfaces inside the test's own
// network namespace, beside its loopback.

#include "client_reading.h"
#include "nodix_network_test.h"
#include "simulator_process.h"
#include "test_devices.h"

#include <gtest/gtest.h>

#include <set>

namespace nodixtest {
namespace {

// Adds the interface pair to the base fixture's network, and skips the test with the reason when
// the pair cannot be made.
class TwoAdaptersTest : public NodixNetworkTest {
protected:
    void SetUp() override
    {
        NodixNetworkTest::SetUp();
        // A skip in the base SetUp() returns only from that function, so it has to be asked for
        // here.
        if (IsSkipped())
            return;
        if (const std::string reason = addVirtualEthernetPair(); !reason.empty())
            GTEST_SKIP() << reason;
    }
};

TEST_F(TwoAdaptersTest, OneDiscoveryPerAdapterAndEachDeviceStoredOnce)
{
    SimulatorProcess simulator(plainDevice("02:00:00:00:00:01", "one") + plainDevice("02:00:00:00:00:02", "two"), true);
    ASSERT_EQ(nodixInit(10, nullptr), NODIX_OK);
    ASSERT_EQ(nodixEnumerate(0, 500), NODIX_OK);

    // A multiset, so that a second discovery from the same adapter fails the comparison instead of
    // vanishing.
    std::multiset<std::string> senders;
    for (const RecordedDatagram& datagram : simulator.received())
        senders.insert(datagram.from);
    const std::multiset<std::string> expected = {std::string(kFirstPairAddress) + ":3678",
                                                 std::string(kSecondPairAddress) + ":3678", "127.0.0.1:3678"};
    EXPECT_EQ(senders, expected);
    // Both devices answer each of the three discoveries, yet the six replies must leave two
    // clients.
    EXPECT_EQ(clientCount(), 2);
    EXPECT_NE(clientWithMac(kFirstMac), 0);
    EXPECT_NE(clientWithMac(kSecondMac), 0);
}

}  // namespace
}  // namespace nodixtest
