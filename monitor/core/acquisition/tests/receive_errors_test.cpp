// Which read errors end reception, over the receive thread's read seam.
#include "acquisition/receive_thread.h"
#include "intake_parts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Any failing code serves here. The streak tests add small offsets to it to tell errors apart.
constexpr VYLAN_RESULT kBusError = VYLAN_CONTR_OFF_BUS;

struct StreakCase {
    const char* name;
    bool tolerant;
    std::uint32_t gap;  // milliseconds between errors
    int errors;
    int fatalAt;  // index of the error that stops reception, -1 none
};

// Feeds errors at a fixed gap and notes the index where OnError first returns false. The limit
// must be passed, not just reached: at one-second gaps index 20, exactly 20 s in, is tolerated and
// index 21 is fatal.
TEST(ReceiveErrorStreak, StopsReceptionByBoardAndTiming)
{
    // Index times gap gives the time since the first error: 2 s apart, index 10 is at 20 s and
    // passes, index 11 at 22 s stops. At 3 s apart the errors span 57 s, so a gap that long must
    // end the streak.
    const StreakCase cases[] = {
        {"USB or PCI board: the first error", false, 1000, 5, 0},
        {"network board, errors every second: after the 20 s mark", true, 1000, 25, 21},
        {"network board, errors 3 s apart: never", true, 3000, 20, -1},
        {"network board, errors 2 s apart: still one streak", true, 2000, 12, 11},
    };
    for (const auto& c : cases) {
        ReceiveErrorStreak streak(c.tolerant);
        int fatal = -1;
        // Adding i makes each error code distinct, so LastError below can show that the fatal one
        // was kept and not the first.
        for (int i = 0; i < c.errors && fatal < 0; ++i)
            if (!streak.OnError(kBusError + std::uint32_t(i), 100000 + std::uint32_t(i) * c.gap))
                fatal = i;
        EXPECT_EQ(fatal, c.fatalAt) << c.name;
        if (fatal >= 0) {
            EXPECT_EQ(streak.LastError(), kBusError + std::uint32_t(fatal)) << c.name;
        }
    }
}

TEST(ReceiveErrorStreak, AGoodReadEndsTheStreak)
{
    ReceiveErrorStreak streak(true);
    std::uint32_t tick = 0;
    // End after every tenth error gives streaks of 9 s. Without it the error at i = 21 would lie
    // 21 s after the first and fail the assertion.
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(streak.OnError(kBusError, tick += 1000));
        if (i % 10 == 9)
            streak.End();
    }
}

// Results handed out in turn; after them the read waits until closed.
class ScriptedReader final : public ReceiveReader {
public:
    explicit ScriptedReader(std::deque<VYLAN_RESULT> results) : results_(std::move(results)) { }
    VYLAN_RESULT Read(std::uint8_t*, std::int32_t& count) override
    {
        count = 0;
        std::unique_lock guard(lock_);
        // Scripted results go first even after Close; the wait begins only when none are left, and
        // its predicate holds through spurious wake-ups.
        if (results_.empty())
            closed_.wait(guard, [this] { return closing_; });
        // Still empty here means Close was called. This read is not counted in reads.
        if (results_.empty())
            return VYLAN_INVALID_HANDLE;
        const VYLAN_RESULT result = results_.front();
        results_.pop_front();
        ++reads;
        return result;
    }
    VYLAN_RESULT Take(std::uint8_t* records, std::int32_t& count) override
    {
        // Hands over everything at once, so the caller's buffer must hold all of queued; the clear
        // makes the next take report 0 records.
        count = std::int32_t(queued.size());
        if (!queued.empty())
            std::memcpy(records, queued.data(), queued.size() * sizeof(CMSG_T));
        queued.clear();
        return VYLAN_SUCCESS;
    }
    void Flush() override { }
    void Close()
    {
        std::lock_guard guard(lock_);
        closing_ = true;
        closed_.notify_all();
    }
    std::atomic<int> reads{0};
    std::vector<CMSG_T> queued;  // what the first take finds

private:
    std::mutex lock_;
    std::condition_variable closed_;
    std::deque<VYLAN_RESULT> results_;
    bool closing_ = false;
};

class ReceiveThreadTest : public ::testing::Test, protected IntakeParts {
protected:
    void SetUp() override { capture.Resize(100, 0); }

    ReceiveThread thread{flags, intake, statistics, capture};
};

TEST_F(ReceiveThreadTest, AFatalErrorEndsTheThreadWithTheErrorKept)
{
    // The time-out passes, the bus error ends the loop and the fourth result must stay unread,
    // hence 3 reads below.
    auto reader = std::make_unique<ScriptedReader>(
        std::deque<VYLAN_RESULT>{VYLAN_SUCCESS, VYLAN_RX_TIMEOUT, kBusError, VYLAN_SUCCESS});
    ScriptedReader& script = *reader;
    flags.receptionRunning = true;
    ReceiveThreadSetup setup;
    ASSERT_TRUE(thread.Start(std::move(reader), setup));
    ASSERT_TRUE(thread.WaitForEnd(10s));
    EXPECT_EQ(flags.lastReceiveError, kBusError);
    EXPECT_TRUE(flags.stopRequested);
    EXPECT_EQ(flags.receiveErrorCount, 1u) << "the time-out is no error";
    EXPECT_EQ(script.reads, 3);
}

TEST_F(ReceiveThreadTest, ClosingTheHandleEndsTheThreadWithinOneRead)
{
    auto reader = std::make_unique<ScriptedReader>(std::deque<VYLAN_RESULT>{});
    ScriptedReader& script = *reader;
    flags.receptionRunning = true;
    ASSERT_TRUE(thread.Start(std::move(reader), ReceiveThreadSetup{}));
    EXPECT_FALSE(thread.WaitForEnd(50ms)) << "blocked in its read";
    script.Close();
    ASSERT_TRUE(thread.WaitForEnd(10s));
    // The invalid handle returned after Close is a normal end and must not be kept as an error.
    EXPECT_EQ(flags.lastReceiveError, 0u);
    EXPECT_EQ(flags.receiveThreadActive, 0u);
}

TEST_F(ReceiveThreadTest, TheStartUpDrainKeepsTheFramesNewerThanTheStart)
{
    auto reader = std::make_unique<ScriptedReader>(std::deque<VYLAN_RESULT>{});
    ScriptedReader& script = *reader;
    // With the start at 12, the frames at 5 and 10 are dropped. Those at 15 and 20 stay, with ids
    // 0x100 + 15 = 0x10F and 0x100 + 20 = 0x114.
    for (std::uint64_t timestamp : {5, 10, 15, 20}) {
        CMSG_T frame{};
        frame.id = 0x100 + std::int32_t(timestamp);
        frame.len = 1;
        frame.timestamp = timestamp;
        script.queued.push_back(frame);
    }
    ReceiveThreadSetup setup;
    setup.road.recordFormat = kRecordCmsgT;
    setup.road.recordSize = sizeof(CMSG_T);
    setup.road.hwTimestampsInUse = true;
    setup.road.timestampFrequency = 10000000;
    setup.road.ticksPerMicrosecond = 10;
    setup.startTimestamp = 12;
    intake.BeginRun(setup.road, TimeBase{});
    flags.receptionRunning = true;
    ASSERT_TRUE(thread.Start(std::move(reader), setup));
    // Closing waits for the run phase, so that the drain is over first; the loop gives up after
    // 1000 sleeps.
    for (int i = 0; i < 1000 && !flags.threadInRunPhase; ++i)
        std::this_thread::sleep_for(1ms);
    script.Close();
    ASSERT_TRUE(thread.WaitForEnd(10s));
    ASSERT_EQ(capture.GetCount(), 2u);
    CapturedFrame frames[2];
    FrameTimeRecord times[2];
    std::uint32_t count = 2;
    capture.GetFrames(0, false, frames, times, nullptr, nullptr, count, nullptr);
    EXPECT_EQ(frames[0].id, 0x10Fu);
    EXPECT_EQ(frames[1].id, 0x114u);
    // Dropped frames use up no number: the frame at 15 is number 1.
    EXPECT_EQ(times[0].frameNumber, 1u);
}

}  // namespace
