// Several threads on one net at once: what the driver host does when
// clients block on reads while others write or close.

#include "test_requests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace phantbus;
using namespace phantbus::test;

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

TEST(NetConcurrency, CloseEndsAReadBlockedInAnotherThread)
{
    TestNet net;
    net.setBitrate(2);
    for (int round = 0; round < 20; ++round) {
        TestHandle receiver(net, 0);
        std::atomic<bool> started{false};
        NTSTATUS ended = STATUS_PENDING;
        std::thread reader([&] {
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
        EXPECT_TRUE(outcome.status == STATUS_SUCCESS || outcome.status == STATUS_CANCELLED) << std::hex << outcome.status;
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
        ASSERT_TRUE(outcome.status == STATUS_SUCCESS || outcome.status == VYLAN_RX_TIMEOUT) << std::hex << outcome.status;
        frames += int(outcome.records<CMSG>().size());
    }
    stop = true;
    writer.join();
    EXPECT_GT(frames, 0);
}
