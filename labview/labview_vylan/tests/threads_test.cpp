// Stand-in threads updating, polling and sending while the receive thread
// takes frames from another process, and projects opened and closed meanwhile.

#include "bridge_fixture.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

TEST_F(BridgeTest, HostThreadsAndTheReceiveThreadShareObjects)
{
    // The ids 1 to 4 match the 1 + i % 4 polled below, so each thread goes round all the objects,
    // including the two that hold the updated signals.
    ASSERT_EQ(open(writeFile("[CANObjects]\n1 8\n2 8\n3 8\n4 8\n[CANSignals]\nlow 1 0 31\nhigh 2 32 63\nout 4 0 7\n"),
                   kNet, 2)
                  .result,
              VYLAN_SUCCESS);
    orvek::test::ChildProcess peer(peerProgram(), {std::to_string(kNet), "flood", "20000", "3"});

    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Odd threads update low and poll high, even threads the reverse, so each signal has two
        // writers and two readers. Values depend on timing, so only the results are checked. The
        // index t is captured by value because the loop goes on changing it.
        threads.emplace_back([&, t] {
            uint64_t value = 0;
            int32_t error = 0;
            uint64_t timestamp = 0;
            uint32_t len = 0;
            uint8_t data[8];
            for (uint64_t i = 0; !stop; ++i) {
                EXPECT_EQ(bridge().CanSignalUpdate(kNet, t % 2 ? "low" : "high", i), VYLAN_SUCCESS);
                EXPECT_EQ(bridge().CanSignalPoll(kNet, t % 2 ? "high" : "low", &value, &error, &timestamp),
                          VYLAN_SUCCESS);
                EXPECT_EQ(bridge().CanObjectPoll(kNet, uint32_t(1 + i % 4), &len, data, &error, &timestamp),
                          VYLAN_SUCCESS);
                if (i % 64 == 0) {
                    EXPECT_EQ(bridge().CanSignalTrigger(kNet, "out"), VYLAN_SUCCESS);
                }
            }
        });
    }
    // This check does not leave the test when it fails: the threads must still be stopped and
    // joined, since destroying a joinable thread ends the process.
    EXPECT_EQ(peer.waitForExit(60s), std::optional<int>(0));
    stop = true;
    for (auto& thread : threads)
        thread.join();
    // Closing comes after the joins, as a thread still running would find its project gone.
    EXPECT_EQ(bridge().CanProjectClose(kNet), VYLAN_SUCCESS);
}

TEST_F(BridgeTest, ProjectsOpenAndCloseOneAfterAnother)
{
    const auto path = writeFile("[CANObjects]\n1 8\n");
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(open(path, kNet, 2).result, VYLAN_SUCCESS);
        // Even rounds leave the project open, so the next open meets a net already in use and must
        // still succeed. Round 19 closes the last one.
        if (round % 2) {
            ASSERT_EQ(bridge().CanProjectClose(kNet), VYLAN_SUCCESS);
        }
    }
}

}  // namespace
