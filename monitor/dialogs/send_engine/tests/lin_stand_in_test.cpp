// LIN paths against a scripted stand-in of the VYLAN calls (the virtual
// driver has no LIN nets): transmit objects for responses, headers sent by
// the batch and singly, and the responder's counter.
#include "send_engine/send_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace {

using namespace sendengine;
using namespace std::chrono_literals;

// One recorded library call; the frame stays zeroed for calls that carry none.
struct Call {
    std::string name;
    VYLAN_HANDLE handle;
    std::uint32_t value;  // mode, command or identifier
    CMSG frame;
};

// The scripted library: records every call; canRead hands out the frames
// queued by the test and blocks otherwise until aborted.
struct ScriptedLin {
    // Guards all fields below, since the engine's workers and the test use them at the same time.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Call> calls;
    std::deque<CMSG> toRead;
    bool readAborted = false;
    // Handles are handed out by counting up, so each open gets its own.
    VYLAN_HANDLE nextHandle = 1;

    void record(const char* name, VYLAN_HANDLE handle, std::uint32_t value, const CMSG* frame = nullptr)
    {
        std::lock_guard lock(mutex);
        calls.push_back({name, handle, value, frame ? *frame : CMSG{}});
        changed.notify_all();
    }
    // The default value ~0u matches every call of that name. The result is a copy, so the test can
    // look at it while workers go on recording.
    std::vector<Call> callsNamed(const std::string& name, std::uint32_t value = ~0u)
    {
        std::lock_guard lock(mutex);
        std::vector<Call> found;
        for (const Call& call : calls)
            if (call.name == name && (value == ~0u || call.value == value))
                found.push_back(call);
        return found;
    }
    // Looks every 10 ms for up to about 5 s until at least count calls are there; needed for what
    // the workers do in their own time.
    bool waitFor(const std::string& name, std::uint32_t value, std::size_t count)
    {
        for (int i = 0; i < 500; ++i) {
            if (callsNamed(name, value).size() >= count)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

// The entry points are plain functions without a context argument, so they reach the script of the
// current test through this pointer.
ScriptedLin* g_lin = nullptr;

VYLAN_RESULT open(int32_t, uint32_t mode, int32_t, int32_t, int32_t, int32_t, VYLAN_HANDLE* handle)
{
    {
        // The lock has to end before record, which takes the same mutex and would block for ever.
        std::lock_guard lock(g_lin->mutex);
        *handle = g_lin->nextHandle++;
    }
    g_lin->record("open", *handle, mode);
    return VYLAN_SUCCESS;
}
VYLAN_RESULT close(VYLAN_HANDLE handle)
{
    g_lin->record("close", handle, 0);
    return VYLAN_SUCCESS;
}
VYLAN_RESULT ioctl(VYLAN_HANDLE handle, uint32_t command, void* argument)
{
    // Stands for the library ending a blocked read: the flag is set under the lock and the waiting
    // read is woken.
    if (command == VYLAN_IOCTL_ABORT_RX) {
        std::lock_guard lock(g_lin->mutex);
        g_lin->readAborted = true;
        g_lin->changed.notify_all();
    }
    // Only commands in this range have their argument read as a CMSG. The abort, for one, passes
    // null.
    const bool frame = command >= VYLAN_IOCTL_TX_OBJ_CREATE && command <= VYLAN_IOCTL_TX_OBJ_DESTROY;
    g_lin->record("ioctl", handle, command, frame ? static_cast<const CMSG*>(argument) : nullptr);
    return VYLAN_SUCCESS;
}
VYLAN_RESULT send(VYLAN_HANDLE handle, const CMSG* msg, int32_t*)
{
    g_lin->record("send", handle, static_cast<std::uint32_t>(msg->id), msg);
    return VYLAN_SUCCESS;
}
VYLAN_RESULT sendT(VYLAN_HANDLE handle, const CMSG_T* msg, int32_t*)
{
    // Brought into the plain frame type so that all calls fit one record. The data are left out,
    // as the tests look only at the identifier.
    CMSG frame{msg->id, msg->len, 0, {0, 0}, {}};
    g_lin->record("sendT", handle, static_cast<std::uint32_t>(msg->id), &frame);
    return VYLAN_SUCCESS;
}
VYLAN_RESULT read(VYLAN_HANDLE, CMSG* msg, int32_t* len, void*)
{
    std::unique_lock lock(g_lin->mutex);
    // Blocks as a real read without a time-out would, so the responder waits here until a test
    // queues an answer or the engine aborts.
    g_lin->changed.wait(lock, [] { return g_lin->readAborted || !g_lin->toRead.empty(); });
    // An abort comes before queued frames and is used up by one read, so that the next run can
    // read again.
    if (g_lin->readAborted) {
        g_lin->readAborted = false;
        return VYLAN_OPERATION_ABORTED;
    }
    msg[0] = g_lin->toRead.front();
    g_lin->toRead.pop_front();
    *len = 1;
    return VYLAN_SUCCESS;
}
VYLAN_RESULT regionAdd(VYLAN_HANDLE handle, int32_t id, int32_t*)
{
    g_lin->record("regionAdd", handle, static_cast<std::uint32_t>(id));
    return VYLAN_SUCCESS;
}
VYLAN_RESULT regionDelete(VYLAN_HANDLE handle, int32_t id, int32_t*)
{
    g_lin->record("regionDelete", handle, static_cast<std::uint32_t>(id));
    return VYLAN_SUCCESS;
}

class LinStandInTest : public ::testing::Test {
protected:
    void SetUp() override { g_lin = &lin; }
    void TearDown() override
    {
        // The workers call through g_lin, so they have to be finished before the pointer is
        // cleared.
        EXPECT_TRUE(engine.Shutdown());
        g_lin = nullptr;
    }

    // Entries not set here keep their defaults; the tests need only these.
    static SendEntryPoints entryPoints()
    {
        SendEntryPoints e;
        e.canOpen = open;
        e.canClose = close;
        e.canIoctl = ioctl;
        e.canSend = send;
        e.canSendT = sendT;
        e.canRead = read;
        e.canIdRegionAdd = regionAdd;
        e.canIdRegionDelete = regionDelete;
        return e;
    }

    // Slot 0 a header of id 5, slot 1 a response of id 7 with an 8-bit
    // counter, slot 2 a response of id 9 without one.
    void fill()
    {
        // The options come first, because a LIN bit rate is ignored until LIN is chosen.
        engine.SetOptions(false, nullptr, false, false, true);
        engine.SetLinBitrate(19200);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(engine.InsertSlot(i));
        CMSG_X header{};
        header.id = 5;
        header.len = VYLAN_LEN_RTR;
        // The values after the frame are the cycle, the counter flags and the wish to reset the
        // counter.
        engine.SyncSlot(0, {header, 0, 0, true});
        engine.SetSlotBatch(0, true);
        CMSG_X response{};
        response.id = 7;
        response.len = 2;
        // Lies next to the byte of the 8-bit counter and has to come through each step unchanged.
        response.data[1] = 0x42;
        engine.SyncSlot(1, {response, 0, 1, true});
        engine.SetSlotCyclic(1, true);
        engine.SetSlotBatch(1, true);  // a response is never sent by the batch
        response.id = 9;
        engine.SyncSlot(2, {response, 0, 0, true});
        engine.SetSlotCyclic(2, true);
    }

    // Declared before the engine, so it is destroyed after it and outlives calls made from the
    // engine's destructor.
    ScriptedLin lin;
    CSendEngine engine{entryPoints()};
};

TEST_F(LinStandInTest, ResponsesBecomeTransmitObjectsAndOnlyHeadersAreSent)
{
    fill();
    EXPECT_EQ(engine.LinSpacingMs(), 10u);
    engine.SetNet(3);
    engine.SetSingleOnline(true);
    engine.Start(true);
    // Start creates the transmit objects in the calling thread, so the calls can be checked
    // without waiting.
    ASSERT_TRUE(engine.TxObjectHandleOpen());
    const auto created = lin.callsNamed("ioctl", VYLAN_IOCTL_TX_OBJ_CREATE);
    // One for each response; the header in slot 0 gets none.
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].frame.id, 7);
    EXPECT_EQ(created[0].frame.data[0], 0) << "the counter's first value, not yet advanced";
    EXPECT_EQ(created[0].frame.data[1], 0x42);
    EXPECT_EQ(created[1].frame.id, 9);
    EXPECT_EQ(lin.callsNamed("ioctl", VYLAN_IOCTL_TX_OBJ_AUTOANSWER_ON).size(), 2u);
    const auto regions = lin.callsNamed("regionAdd");
    ASSERT_EQ(regions.size(), 1u) << "only the response with a counter is read back";
    EXPECT_EQ(regions[0].value, 0x10007u);

    engine.SetBatchActive(true);
    // Three headers mean that the batch repeats. Slot 1 is in the batch too, yet id 7 may not show
    // up.
    ASSERT_TRUE(lin.waitFor("sendT", 5, 3));
    EXPECT_TRUE(lin.callsNamed("sendT", 7).empty());

    // Row numbers start at 1 for the first slot, so row 2 is the response of id 7 and row 1 the
    // header. Both calls finish before they return.
    engine.SendSingle(2);  // a response: not sent
    engine.SendSingle(1);  // the header
    const auto singles = lin.callsNamed("send");
    ASSERT_EQ(singles.size(), 1u);
    EXPECT_EQ(singles[0].frame.len, VYLAN_LEN_RTR);

    engine.Start(false);
    const auto destroyed = lin.callsNamed("ioctl", VYLAN_IOCTL_TX_OBJ_DESTROY);
    // The stop destroys exactly the two answers made at the start and closes their handle.
    ASSERT_EQ(destroyed.size(), 2u);
    EXPECT_EQ(destroyed[0].frame.id, 7);
    EXPECT_EQ(destroyed[0].frame.len, 1);
    EXPECT_FALSE(engine.TxObjectHandleOpen());
}

// Creation shows 0, and the three answers read back lead to 1, 2 and 3.
TEST_F(LinStandInTest, EachAnswerReadBackAdvancesTheCounter)
{
    fill();
    engine.Start(true);
    for (int i = 0; i < 3; ++i) {
        {
            std::lock_guard lock(lin.mutex);
            CMSG answer{};
            answer.id = 7;
            answer.len = 2;
            lin.toRead.push_back(answer);
            lin.changed.notify_all();
        }
        // Waiting for each update before queueing the next answer ties every step to one answer.
        ASSERT_TRUE(lin.waitFor("ioctl", VYLAN_IOCTL_TX_OBJ_UPDATE, static_cast<std::size_t>(i + 1)));
    }
    const auto updates = lin.callsNamed("ioctl", VYLAN_IOCTL_TX_OBJ_UPDATE);
    // The start adds no updates of its own, because creating the objects succeeded.
    ASSERT_EQ(updates.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(updates[static_cast<std::size_t>(i)].frame.id, 7);
        EXPECT_EQ(updates[static_cast<std::size_t>(i)].frame.data[0], i + 1);
        EXPECT_EQ(updates[static_cast<std::size_t>(i)].frame.data[1], 0x42);
    }
    // Switching the Data toggle off takes the answer away.
    engine.SetSlotCyclic(1, false);
    // The toggle changes only the flag; this call finds the slot inactive and removes both the
    // object and its identifier region.
    engine.UpdateTxObjectAt(1, false, true);
    EXPECT_EQ(lin.callsNamed("ioctl", VYLAN_IOCTL_TX_OBJ_DESTROY).size(), 1u);
    EXPECT_EQ(lin.callsNamed("regionDelete").size(), 1u);
}

}  // namespace
