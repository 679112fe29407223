// Several threads on one net at once: what the driver host does when
// clients block on reads while others write or close.

#include "test_requests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

using namespace phantbus;
using namespace phantbus::test;

// One thread writes 200 batches of 50 frames, numbered 0 to 9999, while this one reads them back.
// The running number travels in the first two data bytes, because the identifier repeats every
// 2048 frames and could not show a lost block of that size.
TEST(NetConcurrency, FramesArriveCompleteAndInOrderBetweenThreads)
{
    TestNet net;
    net.setBitrate(2);
    TestHandle sender(net, 0, 256);
    TestHandle receiver(net, 0, 64, QUEUE_SIZE_MAX);
    receiver.enable(0, 0x7FF);

    constexpr int kBatches = 200;
    constexpr int kBatchSize = 50;
    std::thread writer([&] {
        for (int batch = 0; batch < kBatches; ++batch) {
            std::vector<CMSG> frames;
            for (int i = 0; i < kBatchSize; ++i) {
                // Frame 2049, for example, gets identifier 1 and data bytes 01 08, which the
                // reader joins to 0x0801 again. All 10000 numbers fit in 16 bits, so no two frames
                // carry the same one.
                const int n = batch * kBatchSize + i;
                frames.push_back(frame(uint32_t(n % 0x800), {uint8_t(n), uint8_t(n >> 8)}));
            }
            EXPECT_EQ(sender.write(frames).status, STATUS_SUCCESS);
        }
    });

    int expected = 0;
    while (expected < kBatches * kBatchSize) {
        const Outcome read = receiver.startRead<CMSG>(100).wait();
        ASSERT_EQ(read.status, STATUS_SUCCESS);
        for (const CMSG& f : read.records<CMSG>()) {
            ASSERT_EQ(f.data[0] | f.data[1] << 8, expected & 0xFFFF);
            ASSERT_EQ(f.msg_lost, 0);
            ++expected;
        }
    }
    writer.join();
}

// No thread here sends a frame, so a read that is already waiting depends on the close to end it.
// If the close left it pending, the join would hang.
TEST(NetConcurrency, CloseEndsAReadBlockedInAnotherThread)
{
    TestNet net;
    net.setBitrate(2);
    for (int round = 0; round < 20; ++round) {
        TestHandle receiver(net, 0);
        std::atomic<bool> started{false};
        NTSTATUS ended = STATUS_PENDING;
        std::thread reader([&] {
            // Raised before the read is issued, so it only tells that the thread runs; the close
            // can land on either side of the read.
            started = true;
            ended = receiver.startRead<CMSG>(8).wait().status;
        });
        while (!started)
            std::this_thread::yield();
        EXPECT_EQ(receiver.close(), STATUS_SUCCESS);
        reader.join();
        // The read either was pending (cancelled) or came after the close.
        EXPECT_TRUE(ended == STATUS_CANCELLED || ended == STATUS_INVALID_HANDLE) << std::hex << ended;
    }
}

// Cancels each read right after starting it, while the writer keeps frames coming, so that
// delivery and cancel compete for the same request. Either may win, but one of them has to
// complete it: a request dropped by both would leave wait hanging.
TEST(NetConcurrency, CancelsRaceWithDeliveryWithoutLosingTheRequest)
{
    TestNet net;
    net.setBitrate(2);
    TestHandle sender(net, 0, 1024);
    TestHandle receiver(net, 0, 64, 1024);
    receiver.enable(0, 0x7FF);

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop)
            sender.write(std::vector(4, frame(0x10)));
    });
    for (int i = 0; i < 300; ++i) {
        PendingRequest read = receiver.startRead<CMSG>(4);
        read.cancel();
        const Outcome outcome = read.wait();
        EXPECT_TRUE(outcome.status == STATUS_SUCCESS || outcome.status == STATUS_CANCELLED)
            << std::hex << outcome.status;
        // A cancelled read must report zero information, or frames could have left the queue under
        // a status that says nothing was read.
        if (outcome.status == STATUS_CANCELLED) {
            EXPECT_EQ(outcome.information, 0u);
        }
    }
    stop = true;
    writer.join();
}

TEST(NetConcurrency, TimeoutsRaceWithFrames)
{
    TestNet net;
    net.setBitrate(2);
    TestHandle sender(net, 0, 1024);
    TestHandle receiver(net, 0, 64, 4096);
    receiver.enable(0, 0x7FF);
    receiver.setTimeouts(0, 1);

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop)
            sender.send(std::vector(2, frame(0x20)));
    });
    int frames = 0;
    for (int i = 0; i < 300; ++i) {
        const Outcome outcome = receiver.startRead<CMSG>(16).wait();
        ASSERT_TRUE(outcome.status == STATUS_SUCCESS || outcome.status == VYLAN_RX_TIMEOUT)
            << std::hex << outcome.status;
        frames += int(outcome.records<CMSG>().size());
    }
    stop = true;
    writer.join();
    // All 300 reads could time out and still pass the check in the loop, so this makes sure that
    // frames were delivered too.
    EXPECT_GT(frames, 0);
}

// Schedules, automatic answers, bus-load events and statistics run while
// other threads open, use and close handles, and the owner of it all closes
// with its frames still on their way.
TEST(NetConcurrency, SchedulesAndAnswersWhileHandlesComeAndGo)
{
    TestNet net;
    ASSERT_EQ(net.setBitrate(2), STATUS_SUCCESS);
    auto owner = std::make_unique<TestHandle>(net, 0, 256);
    TestHandle receiver(net, 0, 64, QUEUE_SIZE_MAX);
    ASSERT_EQ(receiver.enable(0, 0x7FF), STATUS_SUCCESS);

    // Ticks in one millisecond: a counter of 10,000,000 ticks a second gives 10,000.
    const uint64_t period = uint64_t(phantbus::osif_perf_frequency()) / 1000;
    std::vector<CMSG> objects;
    std::vector<TxScheduleRecord> schedules;
    for (uint32_t id = 0x100; id < 0x104; ++id) {
        objects.push_back(frame(id, {0, 0, 0, 0}));
        schedules.push_back({id, schedCounterFlags(SCHED_COUNTER_UP16, 0), 0, period, 0, 0xFFFF});
    }
    objects.push_back(frame(0x200, {1, 2}));
    ASSERT_EQ(owner->txObjects(TX_OBJ_CREATE, objects), STATUS_SUCCESS);
    ASSERT_EQ(owner->txObjects(TX_OBJ_SCHEDULE, schedules), STATUS_SUCCESS);
    ASSERT_EQ(owner->txObjects(TX_OBJ_AUTOANSWER_ON, std::vector{frame(0x200)}), STATUS_SUCCESS);
    ASSERT_EQ(owner->scheduler(TX_OBJ_SCHEDULE_START), STATUS_SUCCESS);

    std::atomic<bool> stop{false};
    std::thread asker([&] {
        TestHandle handle(net, 0);
        handle.enable(0x200, 0x200);
        while (!stop) {
            handle.send(std::vector{frame(0x200, {}, VYLAN_LEN_RTR | 2)});
            handle.take<CMSG>(16);
        }
    });
    std::thread visitor([&] {
        while (!stop) {
            TestHandle handle(net, VYLAN_MODE_LOCAL_ECHO, 16, 16);
            handle.enable(0, 0x7FF);
            handle.txObjects(TX_OBJ_CREATE, std::vector{frame(0x300, {3})});
            handle.send(std::vector(4, frame(0x301, {4})));
            handle.txObjects(TX_OBJ_DESTROY, std::vector{frame(0x300)});
        }
    });
    std::thread watcher([&] {
        TestHandle handle(net, 0);
        std::vector<uint8_t> interval(4, 0);
        interval[0] = 5;
        handle.node(NODE_SET_BUSLOAD_INTERVAL, interval);
        while (!stop) {
            handle.enable(uint32_t(VYLAN_EV_BUSLOAD));
            handle.statistics();
            // Word 2 is already in force, so this runs the setter against the other threads
            // without changing the rate under them.
            handle.setBitrate(2);
            handle.bitrateDetails();
            handle.take<CMSG>(16);
            handle.enable(0x80000000 | uint32_t(VYLAN_EV_BUSLOAD));
        }
    });

    std::set<uint32_t> seen;
    // Ends early once six identifiers have come, else after 200 rounds with pauses of 2 ms, at
    // least 400 ms in all.
    for (int i = 0; i < 200 && seen.size() < 6; ++i) {
        for (const CMSG& f : receiver.take<CMSG>(256).records<CMSG>())
            seen.insert(uint32_t(f.id));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The owner goes while its scheduled frames and answers are on their way.
    const NTSTATUS closed = owner->close();
    EXPECT_TRUE(closed == STATUS_SUCCESS || closed == STATUS_DEVICE_BUSY) << std::hex << closed;
    // The file must have lost its handle with either status, also when the close reports busy.
    EXPECT_EQ(owner->file().handle, nullptr);
    owner.reset();
    // Set only after the owner has gone, so that its close runs while the three threads still use
    // the net.
    stop = true;
    asker.join();
    visitor.join();
    watcher.join();
    // Object 0x300 is created and destroyed but never scheduled or sent, so its identifier must
    // not show up.
    EXPECT_EQ(seen, (std::set<uint32_t>{0x100, 0x101, 0x102, 0x103, 0x200, 0x301}));
}
