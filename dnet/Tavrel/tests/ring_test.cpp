// The receive side fills the ring while a host thread drains it at random
// moments, woken only by the announcements; entry times from timestamps.
#include "entry_time.h"
#include "rx_ring.h"
#include "win/thread_message.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <thread>
#include <vector>

namespace {

// The predicate given to put always says true, so a full ring makes this thread wait rather than
// lose an entry. The host wakes only by announcements; a missing one would leave it in GetMessage,
// and the join would not return.
TEST(RxRing, HostDrainingAtRandomMomentsGetsEveryEntryInOrder)
{
    constexpr int kEntries = 5000;
    tavrel::RxRing ring;
    std::promise<uint32_t> hostId;
    std::vector<uint16_t> received;
    std::thread host([&] {
        win::MSG message;
        win::PeekMessage(message, win::PM_NOREMOVE);  // makes the queue
        // Published only now that the queue exists, because a message posted to a thread without
        // one would not arrive.
        hostId.set_value(win::GetCurrentThreadId());
        // A fixed seed repeats the same pauses; about one entry in 64 is followed by a sleep of
        // under 2 ms, time for the ring to fill up.
        std::mt19937 random(12345);
        while (received.size() < size_t(kEntries) && win::GetMessage(message)) {
            ASSERT_EQ(message.message, DNETTEST_MSG_RX);
            auto* control = reinterpret_cast<DNetTestRxRing*>(message.lParam);
            DNetTestRxEntry entry{};
            while (tavrel::takeEntry(*control, entry)) {
                received.push_back(entry.id);
                if (random() % 64 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
            }
        }
    });
    const uint32_t hostThread = hostId.get_future().get();
    for (int i = 0; i < kEntries; ++i) {
        DNetTestRxEntry entry{};
        entry.id = uint16_t(i);
        bool turnedNonEmpty = false;
        ASSERT_TRUE(ring.put(
            entry, [] { return true; }, turnedNonEmpty));
        if (turnedNonEmpty) {
            ASSERT_TRUE(win::PostThreadMessage(hostThread, DNETTEST_MSG_RX, 7, int64_t(intptr_t(ring.control()))));
        }
    }
    host.join();
    ASSERT_EQ(received.size(), size_t(kEntries));
    for (int i = 0; i < kEntries; ++i)
        ASSERT_EQ(received[size_t(i)], uint16_t(i));
}

TEST(RxRing, FullRingWaitsUntilDrainedOrStopped)
{
    tavrel::RxRing ring;
    DNetTestRxEntry entry{};
    bool turnedNonEmpty = false;
    // A false predicate does not matter while a slot is free: 63 puts succeed, and only the first
    // of them finds the ring empty.
    for (int i = 0; i < 63; ++i) {
        entry.id = uint16_t(i);
        ASSERT_TRUE(ring.put(
            entry, [] { return false; }, turnedNonEmpty));
        EXPECT_EQ(turnedNonEmpty, i == 0);
    }
    // A 64th entry waits; the running flag cleared gives up.
    std::atomic<bool> running{true};
    auto waiting = std::async(std::launch::async, [&] {
        DNetTestRxEntry last{};
        last.id = 63;
        bool nonEmpty = false;
        return ring.put(
            last, [&] { return running.load(); }, nonEmpty);
    });
    // Still blocked after 100 ms, so the 64th put is waiting and has not failed at once.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    running = false;
    EXPECT_FALSE(waiting.get());

    // Draining one entry lets the next one in.
    ASSERT_TRUE(tavrel::takeEntry(*ring.control(), entry));
    EXPECT_EQ(entry.id, 0);
    entry.id = 63;
    EXPECT_TRUE(ring.put(
        entry, [] { return false; }, turnedNonEmpty));
    // 62 entries were still waiting, so this put needs no announcement.
    EXPECT_FALSE(turnedNonEmpty);
}

TEST(EntryTime, RealTimeOfTheTimestamp)
{
    struct Case {
        uint64_t timestamp, frequency;
        uint32_t milliseconds, microseconds;
    };
    // Fractions of a microsecond are cut: 12,345 ticks at 10 MHz are 1234.5 us, giving 1 ms and
    // 234 us. Milliseconds keep their low 32 bits, hence the cast in the last case.
    const Case cases[] = {
        {15'000'000, 10'000'000, 1500, 0},
        {12'345, 10'000'000, 1, 234},
        {1'000'000, 1'000'000, 1000, 0},
        // A product beyond 64 bits: 2^63 ticks at 10 MHz are 922,337,203,685,477 ms.
        {uint64_t(1) << 63, 10'000'000, uint32_t(922'337'203'685'477ull), 580},
    };
    for (const Case& c : cases) {
        const tavrel::EntryTime time = tavrel::entryTime(c.timestamp, c.frequency);
        EXPECT_EQ(time.milliseconds, c.milliseconds) << c.timestamp;
        EXPECT_EQ(time.microseconds, c.microseconds) << c.timestamp;
    }
    // 2^64 ticks at 10 per microsecond are 1,844,674,407,370,955,161.6 us, cut to whole ones.
    EXPECT_EQ(tavrel::timestampWrapMicroseconds(10'000'000), 1'844'674'407'370'955'161ull);
}

}  // namespace
