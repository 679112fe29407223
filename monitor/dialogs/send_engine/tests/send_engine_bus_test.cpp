// The send engine on the driver host's virtual net: what another handle of
// the net receives from cyclic, continuous, batch and single sends, and
// stops and shut-downs that come at once.
#include "linked_send_entry_points.h"

#include "registry/registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace {

using namespace sendengine;
using namespace std::chrono_literals;

// The second board set up below adds the next net, 43, for the test of the net change.
constexpr std::int32_t kNet = 42;

// Another handle on a net, with the identifiers 0x000-0x7FF enabled.
class Receiver {
public:
    // With a 50 ms read time-out, the 60 quiet reads allowed by default come to about 3 s.
    explicit Receiver(std::int32_t net) { EXPECT_EQ(openStandardIdReceiver(net, 50, handle_), VYLAN_SUCCESS); }
    ~Receiver() { canClose(handle_); }

    // Reads until done says so, or until nothing came for a while.
    std::vector<CMSG_X> readUntil(const std::function<bool(const std::vector<CMSG_X>&)>& done, int quietReads = 60)
    {
        // The condition is tested between reads and whole batches are added, so the result can
        // hold more frames than were asked for.
        std::vector<CMSG_X> frames;
        for (int quiet = 0; quiet < quietReads && !done(frames);) {
            CMSG_T batch[256];
            std::int32_t count = 256;
            // Errors count as quiet too, so a read that keeps failing ends the loop instead of
            // hanging the test.
            if (canReadT(handle_, batch, &count, nullptr) != VYLAN_SUCCESS || count <= 0) {
                ++quiet;
                continue;
            }
            quiet = 0;
            for (std::int32_t i = 0; i < count; ++i) {
                CMSG_X frame{};
                frame.id = batch[i].id;
                frame.len = batch[i].len;
                std::memcpy(frame.data, batch[i].data, sizeof batch[i].data);
                frame.timestamp = batch[i].timestamp;
                frames.push_back(frame);
            }
        }
        return frames;
    }

    // Throws away what is queued and returns how much it was, after ten quiet reads in a row,
    // about half a second.
    std::size_t drain()
    {
        return readUntil([](const std::vector<CMSG_X>&) { return false; }, 10).size();
    }

private:
    VYLAN_HANDLE handle_ = VYLAN_NO_HANDLE;
};

// Sorts by identifier and keeps the order of arrival within each. Looking up an identifier that
// never came gives an empty list.
std::map<std::int32_t, std::vector<CMSG_X>> byId(const std::vector<CMSG_X>& frames)
{
    std::map<std::int32_t, std::vector<CMSG_X>> sorted;
    for (const CMSG_X& frame : frames)
        sorted[frame.id].push_back(frame);
    return sorted;
}

CMSG_X frame(std::int32_t id, std::uint8_t len, std::initializer_list<std::uint8_t> data = {})
{
    CMSG_X f{};
    f.id = id;
    f.len = len;
    std::copy(data.begin(), data.end(), f.data);
    return f;
}

class SendEngineBusTest : public ::testing::Test {
protected:
    // A second virtual board for the net change, before the driver host starts.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(reg::Key::create(reg::Root::Machine, "System\\CurrentControlSet\\Enum\\ROOT\\PHANTBUS\\0000").ok());
        const auto board = reg::Key::create(reg::Root::Machine,
                                            "System\\CurrentControlSet\\Enum\\ROOT\\PHANTBUS\\0001\\Device Parameters");
        ASSERT_TRUE(board.ok());
        ASSERT_TRUE(board.value.setDword("BaseNet", static_cast<std::uint32_t>(kNet + 1)).ok());
    }

    // Appends a row with its counter reset. The index is the old count, so rows keep the order of
    // the calls.
    void add(const CMSG_X& f, std::uint32_t cycle, std::uint8_t counterFlags, bool cyclic, bool batch)
    {
        const int index = engine.SlotCount();
        ASSERT_TRUE(engine.InsertSlot(index));
        engine.SyncSlot(index, {f, cycle, counterFlags, true});
        engine.SetSlotCyclic(index, cyclic);
        engine.SetSlotBatch(index, batch);
    }

    // The net has to be set before going online, because the single handle is opened on it at
    // once.
    void start(std::int32_t net = kNet)
    {
        engine.SetNet(net);
        engine.SetSingleOnline(true);
        engine.UpdateBatchPeriod();
        engine.Start(true);
    }

    CSendEngine engine{linkedSendEntryPoints()};
};

// The first byte is the high one: 0x01 0x02 gives 258.
std::uint32_t bigEndian16(const CMSG_X& f)
{
    return static_cast<std::uint32_t>(f.data[0] << 8 | f.data[1]);
}

TEST_F(SendEngineBusTest, CyclicRowsCountInTheirOwnBytesAndCanFdRowsWaitForAnFdNet)
{
    Receiver receiver(kNet);
    add(frame(0x100, 2), 2, 0x82, true, false);  // "Count 16 BE"
    add(frame(0x200, 2, {0, 0x77}), 3, 0x01, true, false);  // "Count 8 Bit"
    // An FD frame in an engine without FD has to be held back without disturbing the other rows.
    add(frame(0x300, VYLAN_LEN_FD | 9), 1, 0, true, false);
    add(frame(0x400, 1), 0, 0, false, false);  // not cyclic
    start();
    // At cycles of 2 and 3 ms both limits are reached after about 60 ms.
    const auto frames = receiver.readUntil(
        [](const std::vector<CMSG_X>& got) { return byId(got)[0x100].size() >= 30 && byId(got)[0x200].size() >= 20; });
    engine.Start(false);
    auto sorted = byId(frames);
    ASSERT_GE(sorted[0x100].size(), 30u);
    ASSERT_GE(sorted[0x200].size(), 20u);
    // Comparing each value with its position shows in one go that the count starts at 0 and that
    // nothing is lost, doubled or out of order.
    for (std::size_t i = 0; i < 30; ++i)
        ASSERT_EQ(bigEndian16(sorted[0x100][i]), i);
    for (std::size_t i = 0; i < 20; ++i) {
        ASSERT_EQ(sorted[0x200][i].data[0], i);
        ASSERT_EQ(sorted[0x200][i].data[1], 0x77);
    }
    EXPECT_TRUE(sorted[0x300].empty());
    EXPECT_TRUE(sorted[0x400].empty());

    // The first call removes frames that were still under way at the stop; only the second one
    // proves silence.
    receiver.drain();
    EXPECT_EQ(receiver.drain(), 0u) << "nothing is sent after the stop";
}

TEST_F(SendEngineBusTest, ACyclicRowWithoutCycleGoesOutBackToBack)
{
    Receiver receiver(kNet);
    // A cycle of 0 means no timer at all, so this row is left to the continuous writer.
    add(frame(0x123, 4), 0, 0x04, true, false);  // "Count 32 LE"
    start();
    const auto frames = receiver.readUntil([](const std::vector<CMSG_X>& got) { return got.size() >= 3000; });
    engine.Start(false);
    ASSERT_GE(frames.size(), 3000u);
    for (std::uint32_t i = 0; i < 3000; ++i) {
        std::uint32_t value = 0;
        // Copied as it stands, which gives the right value on a little-endian machine.
        std::memcpy(&value, frames[i].data, 4);
        ASSERT_EQ(value, i);
    }
}

TEST_F(SendEngineBusTest, BatchPassesRepeatSendOnceAndStopInsideALongPause)
{
    Receiver receiver(kNet);
    add(frame(0x10, 1, {1}), 0, 0, false, true);
    // In neither the cyclic nor the batch sending, so it may appear only when sent singly.
    add(frame(0x11, 1, {2}), 0, 0x01, false, false);
    // For a batch row the cycle is a pause within the pass.
    add(frame(0x12, 1, {3}), 20, 0, false, true);
    engine.SetBatchPeriod(100);
    start();
    EXPECT_EQ(engine.EffectiveBatchPeriodMs(), 100u);

    engine.RunBatchOnce();
    // One pass is two frames, in the order of the table and without row 0x11.
    auto frames = receiver.readUntil([](const std::vector<CMSG_X>& got) { return got.size() >= 2; });
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].id, 0x10);
    EXPECT_EQ(frames[1].id, 0x12);

    engine.SetBatchActive(true);
    frames = receiver.readUntil([](const std::vector<CMSG_X>& got) { return got.size() >= 6; });
    engine.SetBatchActive(false);
    ASSERT_GE(frames.size(), 6u);
    // Three passes in a row have to alternate strictly between the two batch rows.
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(frames[i].id, i % 2 ? 0x12 : 0x10) << i;

    // Single sends step the row's counter too.
    engine.SendSingle(2);
    engine.SendSingle(2);
    // Frames of the batch may still come in before these, so the wait is for the second single
    // send, whose counter is 1 after a first value of 0.
    frames = receiver.readUntil([](const std::vector<CMSG_X>& got) {
        return !got.empty() && got.back().id == 0x11 && got.back().data[0] == 1;
    });
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().data[0], 1);

    // A 5 s pause: the stop ends it, and the shut-down is not held up.
    engine.SyncSlot(2, {frame(0x12, 1, {3}), 5000, 0, false});
    engine.SetBatchActive(true);
    // Once 0x10 has come, the batch writer is in the 5 s pause that lies before 0x12.
    receiver.readUntil([](const std::vector<CMSG_X>& got) { return !got.empty() && got.back().id == 0x10; });
    engine.Start(false);
    // The limit is shorter than the pause, so success shows that the pause was broken off.
    EXPECT_TRUE(engine.Shutdown(2s));
    // If the pause had merely been cut short and the pass gone on, 0x12 would arrive here.
    EXPECT_TRUE(byId(receiver.readUntil([](const std::vector<CMSG_X>&) { return false; }, 10))[0x12].empty());
}

TEST_F(SendEngineBusTest, ANetChangeMovesEverySenderToTheNewNet)
{
    Receiver first(kNet);
    Receiver second(kNet + 1);
    // One row for each way of sending: by the timer, back to back and in the batch.
    add(frame(0x101, 1), 1, 0x01, true, false);
    add(frame(0x102, 1), 0, 0, true, false);
    add(frame(0x103, 1), 0, 0, false, true);
    engine.SetBatchActive(true);
    start();
    // All three have to be seen on the first net, otherwise the change would prove nothing.
    first.readUntil([](const std::vector<CMSG_X>& got) { return byId(got).size() == 3; });
    // Changed in the middle of the run, without a stop; the workers have to notice the new net by
    // themselves.
    engine.SetNet(kNet + 1);
    const auto moved = byId(second.readUntil([](const std::vector<CMSG_X>& got) { return byId(got).size() == 3; }));
    engine.Start(false);
    EXPECT_EQ(moved.size(), 3u);
}

TEST_F(SendEngineBusTest, TheHardwareScheduleSendsCyclicAndBatchFramesAtTheirTimes)
{
    Receiver receiver(kNet);
    // A short-lived handle is enough to ask the driver for its timestamp frequency, which timed
    // sending can't do without.
    VYLAN_HANDLE probe = VYLAN_NO_HANDLE;
    ASSERT_EQ(canOpen(kNet, 0, 1, 1, 0, 0, &probe), VYLAN_SUCCESS);
    std::uint64_t frequency = 0;
    ASSERT_EQ(canIoctl(probe, VYLAN_IOCTL_GET_TIMESTAMP_FREQ, &frequency), VYLAN_SUCCESS);
    canClose(probe);
    // Has to come before start, which hands the options to the workers.
    engine.SetOptions(true, &frequency, false, false, false);
    add(frame(0x120, 2), 5, 0x02, true, false);
    add(frame(0x121, 1), 0, 0x01, false, true);
    add(frame(0x122, 1), 10, 0x01, false, true);
    engine.SetBatchActive(true);
    start();
    const auto frames = receiver.readUntil([](const std::vector<CMSG_X>& got) {
        auto sorted = byId(got);
        return sorted[0x120].size() >= 10 && sorted[0x121].size() >= 5 && sorted[0x122].size() >= 5;
    });
    engine.Start(false);
    auto sorted = byId(frames);
    ASSERT_GE(sorted[0x120].size(), 10u);
    ASSERT_GE(sorted[0x122].size(), 5u);
    // The counters show that scheduled frames arrive complete and in order; the times themselves
    // are not compared.
    for (std::uint8_t i = 0; i < 10; ++i)
        EXPECT_EQ(sorted[0x120][i].data[0], i);
    for (std::uint8_t i = 0; i < 5; ++i)
        EXPECT_EQ(sorted[0x122][i].data[0], i);
}

TEST_F(SendEngineBusTest, ShutDownWithEveryWorkerBusy)
{
    // Cycles of 0, 1 and 2 ms put rows on both the continuous writer and the timer, and every
    // second row is in the batch as well.
    for (int i = 0; i < 50; ++i)
        add(frame(0x500 + i, 8), static_cast<std::uint32_t>(i % 3), 0x08, true, i % 2 == 0);
    engine.SetBatchActive(true);
    start();  // nobody reads: the writers' queues fill and their writes block
    std::this_thread::sleep_for(300ms);
    // Called without a stop first, so the shut-down itself has to free workers that are blocked in
    // a write.
    EXPECT_TRUE(engine.Shutdown(3s));
}

}  // namespace
