/*
 * Checks the message queues of threads: when a queue comes into being, in which order messages
 * arrive, how the quit message ends the loop and when the queue goes away. The first test steps
 * two threads through a fixed order with promises; the second posts to its own thread.
 */
#include "win/thread_message.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

// The host publishes its id and then waits until the first post has been tried, so that post
// surely meets a thread without a queue. Only after the host's peek has created the queue does the
// main thread post again.
TEST(ThreadMessage, PostingNeedsTheQueueThatPeekMessageCreates)
{
    std::promise<uint32_t> started;
    std::promise<void> queueCreated;
    std::promise<void> firstPostTried;
    std::promise<std::vector<win::MSG>> received;
    int payload = 0;

    std::thread host([&] {
        started.set_value(win::GetCurrentThreadId());
        firstPostTried.get_future().wait();
        win::MSG msg;
        EXPECT_FALSE(win::PeekMessage(msg, win::PM_REMOVE));  // creates the queue
        queueCreated.set_value();
        std::vector<win::MSG> messages;
        while (win::GetMessage(msg))
            messages.push_back(msg);
        // GetMessage returns false for WM_QUIT but still fills msg, so the loop leaves the quit
        // message out and it is added here as the third.
        messages.push_back(msg);
        received.set_value(messages);
    });

    const uint32_t hostId = started.get_future().get();
    EXPECT_NE(hostId, win::GetCurrentThreadId());
    EXPECT_FALSE(win::PostThreadMessage(hostId, 0x464, 0, 0)) << "no queue yet";
    firstPostTried.set_value();
    queueCreated.get_future().wait();

    EXPECT_TRUE(win::PostThreadMessage(hostId, 0x464, 0, 0x1122334455667788));
    // The extreme wParam and the pointer in lParam show that all 64 bits get through.
    EXPECT_TRUE(win::PostThreadMessage(hostId, 0x467, 0xFFFFFFFFFFFFFFFF, reinterpret_cast<int64_t>(&payload)));
    EXPECT_TRUE(win::PostThreadMessage(hostId, win::WM_QUIT, 3, 0));
    const auto messages = received.get_future().get();
    // The queue is unregistered while the thread ends, so the last post below may only be tried
    // after the join.
    host.join();

    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].message, 0x464u);
    EXPECT_EQ(messages[0].lParam, 0x1122334455667788);
    EXPECT_EQ(messages[1].message, 0x467u);
    EXPECT_EQ(messages[1].wParam, 0xFFFFFFFFFFFFFFFFu);
    EXPECT_EQ(reinterpret_cast<int*>(messages[1].lParam), &payload);
    EXPECT_EQ(messages[2].message, win::WM_QUIT);
    EXPECT_EQ(messages[2].wParam, 3u);

    EXPECT_FALSE(win::PostThreadMessage(hostId, 0x464, 0, 0)) << "the queue ends with its thread";
}

TEST(ThreadMessage, PeekWithoutRemovingAndTimedWait)
{
    win::MSG msg;
    // Besides timing out on an empty queue, this call creates the thread's queue; without it the
    // next post would fail.
    EXPECT_FALSE(win::WaitMessage(10));
    ASSERT_TRUE(win::PostThreadMessage(win::GetCurrentThreadId(), win::WM_USER + 1, 7, -7));
    EXPECT_TRUE(win::WaitMessage(0));
    // Leaves the message in place, so the second peek gets it again and the third finds nothing.
    ASSERT_TRUE(win::PeekMessage(msg, win::PM_NOREMOVE));
    EXPECT_EQ(msg.lParam, -7);
    ASSERT_TRUE(win::PeekMessage(msg, win::PM_REMOVE));
    EXPECT_EQ(msg.message, win::WM_USER + 1);
    EXPECT_FALSE(win::PeekMessage(msg, win::PM_REMOVE));
}
