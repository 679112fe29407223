/*
 * Exercises multi handles, which receive on identifiers added one at a time and can also report
 * controller states. A typical test opens a handle, adds identifiers, delivers frames to the fake
 * bus and reads them back in order. It then deletes its identifiers before closing, because a
 * close is refused while any of them remain. The final test hands each kind of handle to the other
 * kind's calls.
 */
#include "fake_bus.h"
#include "obexa/obexa.h"
#include "scripted_peer.h"

#include <gtest/gtest.h>

#include <vector>

namespace obexa::test {
namespace {

// Controller events arrive as frames on this identifier. It lies one above the highest 29-bit
// value, 0x3FFFFFFF, so it cannot clash with a real frame.
constexpr int32_t kErrorEvent = 0x40000000;

class CalMulti : public ::testing::Test {
protected:
    void SetUp() override { fakeBus().reset(); }
    void TearDown() override { EXPECT_EQ(fakeBus().openHandleCount(), 0u); }
};

TEST_F(CalMulti, OpenTakesEveryFrameOfItsNetWithoutTransmitQueue)
{
    CanCalMultiHandle hm = canCalMultiOpen(3, 0, 500, 150);
    ASSERT_NE(hm, nullptr);
    ASSERT_EQ(fakeBus().opens().size(), 1u);
    const OpenCall& opened = fakeBus().opens()[0];
    EXPECT_EQ(opened.net, 3);
    EXPECT_EQ(opened.mode, 16u);
    EXPECT_EQ(opened.txQueue, -1);
    EXPECT_EQ(opened.rxQueue, 500);
    EXPECT_EQ(opened.txTimeout, 0);
    EXPECT_EQ(opened.rxTimeout, 150);
    // Nothing is enabled by the open itself; identifiers come in through canCalMultiAdd.
    EXPECT_TRUE(fakeBus().enabledIds(fakeBus().handles()[0]).empty());
    EXPECT_EQ(canCalMultiClose(hm), MCAL_OK);
}

TEST_F(CalMulti, CloseWaitsForTheCallersIdentifiersAndRemovesTheEvents)
{
    CanCalMultiHandle hm = canCalMultiOpen(0, CANCAL_MULTI_FLAG_ERROR_EVENTS, 10, 100);
    ASSERT_NE(hm, nullptr);
    const VYLAN_HANDLE vylan = fakeBus().handles()[0];
    ASSERT_EQ(canCalMultiAdd(hm, 0x123), MCAL_OK);
    // The library enabled the event identifier itself at open. It does not hold up the close: once
    // 0x123 is deleted, the close succeeds.
    EXPECT_EQ(fakeBus().enabledIds(vylan), (std::set<int32_t>{0x123, kErrorEvent}));
    EXPECT_EQ(canCalMultiClose(hm), MCAL_SYS_ERROR);

    // The refused close left the handle usable, its error events included.
    EXPECT_EQ(fakeBus().enabledIds(vylan), (std::set<int32_t>{0x123, kErrorEvent}));
    fakeBus().deliver(frameOf(0x123, {7, 8}, 2));
    // The second data byte holds the controller state, and 0x80 stands for off bus. The ordinary
    // frame was queued first and so is read first.
    fakeBus().deliver(frameOf(kErrorEvent, {0, 0x80}));
    int32_t id = 0, len = 0;
    uint8_t data[8];
    EXPECT_EQ(canCalMultiRead(hm, &id, &len, data), MCAL_OK);
    EXPECT_EQ(canCalMultiRead(hm, &id, &len, data), MCAL_CAN_CONTR_OFF_BUS);
    ASSERT_EQ(canCalMultiDelete(hm, 0x123), MCAL_OK);
    EXPECT_EQ(canCalMultiClose(hm), MCAL_OK);
    // The pointer is stale by now and must be recognised as such instead of being closed twice.
    EXPECT_EQ(canCalMultiClose(hm), MCAL_INVALID_HANDLE);
}

TEST_F(CalMulti, IdentifierChecksBeforeTheLibrary)
{
    CanCalMultiHandle hm = canCalMultiOpen(0, 0, 10, 100);
    ASSERT_NE(hm, nullptr);
    EXPECT_EQ(canCalMultiAdd(hm, -5), MCAL_PARA_ERROR);
    EXPECT_EQ(canCalMultiDelete(hm, 0x100), MCAL_PARA_ERROR) << "nothing added yet";
    ASSERT_EQ(canCalMultiAdd(hm, 0x100), MCAL_OK);
    EXPECT_EQ(canCalMultiAdd(hm, 0x100), MCAL_CAN_ID_ALREADY_ENABLED);
    // An unknown identifier gives this code once something has been added; on a handle with
    // nothing added the same mistake gives MCAL_PARA_ERROR. Additions are not counted: after the
    // refused second add, one delete of 0x100 is enough for the close.
    EXPECT_EQ(canCalMultiDelete(hm, 0x200), MCAL_CAN_ID_NOT_ENABLED);
    EXPECT_EQ(canCalMultiDelete(hm, -1), MCAL_PARA_ERROR);
    ASSERT_EQ(canCalMultiDelete(hm, 0x100), MCAL_OK);
    EXPECT_EQ(canCalMultiClose(hm), MCAL_OK);
}

TEST_F(CalMulti, FramesAndControllerEvents)
{
    CanCalMultiHandle hm = canCalMultiOpen(0, CANCAL_MULTI_FLAG_ERROR_EVENTS, 10, 100);
    ASSERT_NE(hm, nullptr);
    ASSERT_EQ(canCalMultiAdd(hm, 0x20000123), MCAL_OK);
    ASSERT_EQ(canCalMultiAdd(hm, 0x7FF), MCAL_OK);

    fakeBus().deliver(frameOf(0x20000123, {1, 2, 3, 4, 5, 6, 7, 8}, 3));
    fakeBus().deliver(frameOf(0x7FF, {}, 0x12));  // remote request of length 2
    int32_t id = 0, len = 0;
    uint8_t data[8] = {};
    ASSERT_EQ(canCalMultiRead(hm, &id, &len, data), MCAL_OK);
    EXPECT_EQ(id, 0x20000123);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(std::vector<uint8_t>(data, data + 8), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(canCalMultiRead(hm, &id, &len, data), MCAL_OK);
    EXPECT_EQ(id, 0x7FF);
    // The remote bit stays in the length, 0x10 | 2, so callers must mask it off to get the 2.
    EXPECT_EQ(len, 0x12);

    struct Case {
        uint8_t state;
        CanCalResult result;
    };
    // Off bus is decided before the warning: 0xC0 has both 0x80 and 0x40 set and still counts as
    // off bus. A state with neither bit gives the general error event.
    for (const Case c : {Case{0x80, MCAL_CAN_CONTR_OFF_BUS}, Case{0xC0, MCAL_CAN_CONTR_OFF_BUS},
                         Case{0x40, MCAL_CAN_CONTR_WARN}, Case{0x00, MCAL_CAN_ERROR_EVENT}}) {
        fakeBus().deliver(frameOf(kErrorEvent, {0, c.state}));
        // The marker values show that an event is reported through the return code alone. A caller
        // must not use the outputs after such a result.
        int32_t eventId = -7, eventLen = -7;
        uint8_t eventData[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(canCalMultiRead(hm, &eventId, &eventLen, eventData), c.result) << int(c.state);
        EXPECT_EQ(eventId, -7) << "outputs untouched";
        EXPECT_EQ(eventLen, -7);
        EXPECT_EQ(eventData[1], 9);
    }
    // Each event was consumed by its own read, so the queue is empty again.
    EXPECT_EQ(canCalMultiRead(hm, &id, &len, data), CAN_RX_TIMEOUT);

    ASSERT_EQ(canCalMultiDelete(hm, 0x20000123), MCAL_OK);
    ASSERT_EQ(canCalMultiDelete(hm, 0x7FF), MCAL_OK);
    EXPECT_EQ(canCalMultiClose(hm), MCAL_OK);
}

TEST_F(CalMulti, RefusedEventsLeaveNoHandleOpen)
{
    // The refusal comes after the driver's open has succeeded, so the library must close that
    // handle before it returns null. In the second case the open itself fails and there is nothing
    // to close.
    fakeBus().idAddResults[kErrorEvent] = VYLAN_INVALID_PARAMETER;
    EXPECT_EQ(canCalMultiOpen(0, CANCAL_MULTI_FLAG_ERROR_EVENTS, 10, 100), nullptr);
    fakeBus().openResult = VYLAN_NET_NOT_FOUND;
    EXPECT_EQ(canCalMultiOpen(0, 0, 10, 100), nullptr);
}

TEST_F(CalMulti, HandleKindsAreNotMixed)
{
    CanCalMultiHandle hm = canCalMultiOpen(0, 0, 10, 100);
    CanCalHandle h = canCalOpen(0, 0x601, 0x581, CANCAL_FLAG_SDO, 100, 100);
    ASSERT_NE(hm, nullptr);
    ASSERT_NE(h, nullptr);
    // The casts change the type but not the address, so the library has to tell the two kinds
    // apart at run time.
    auto* calAsMulti = reinterpret_cast<CanCalMultiHandle>(h);
    auto* multiAsCal = reinterpret_cast<CanCalHandle>(hm);
    int32_t id = 0, len = 0;
    uint8_t data[8];
    EXPECT_EQ(canCalMultiAdd(calAsMulti, 0x100), MCAL_INVALID_HANDLE);
    EXPECT_EQ(canCalMultiDelete(calAsMulti, 0x100), MCAL_INVALID_HANDLE);
    EXPECT_EQ(canCalMultiRead(calAsMulti, &id, &len, data), MCAL_INVALID_HANDLE);
    EXPECT_EQ(canCalMultiClose(calAsMulti), MCAL_INVALID_HANDLE);
    EXPECT_EQ(canCalRead(multiAsCal, data, &len), MCAL_INVALID_HANDLE);
    EXPECT_EQ(canCalAbort(multiAsCal), MCAL_INVALID_HANDLE);
    EXPECT_EQ(canCalClose(multiAsCal), MCAL_INVALID_HANDLE);
    EXPECT_EQ(canCalMultiAdd(nullptr, 0x100), MCAL_INVALID_HANDLE);
    // Refused even on a valid multi handle.
    EXPECT_EQ(canCalMultiWrite(hm), MCAL_NOT_SUPPORTED);
    // Both handles still close normally, so the refused calls have not damaged them.
    EXPECT_EQ(canCalClose(h), MCAL_OK);
    EXPECT_EQ(canCalMultiClose(hm), MCAL_OK);
}

}  // namespace
}  // namespace obexa::test
