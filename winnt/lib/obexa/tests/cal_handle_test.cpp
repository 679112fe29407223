/*
 * Checks the life of a CAL handle against the fake bus: what canCalOpen refuses or sets up, what
 * canCalChgHndParams alters, and that canCalClose gives back the VYLAN handle underneath. Two
 * tests run tables of cases and reset the bus for each row, so the records hold that row's calls
 * alone. Others open a handle, look up its VYLAN handle through handles() and compare the enabled
 * identifiers and ioctls. The last one sets the bit rate without a handle of the caller's.
 */
#include "fake_bus.h"
#include "obexa/obexa.h"

#include <gtest/gtest.h>

namespace obexa::test {
namespace {

class CalHandle : public ::testing::Test {
protected:
    void SetUp() override { fakeBus().reset(); }
    // Nothing is closed here, so each test must close what it opened; a handle left behind by a
    // failed ASSERT shows up as a second failure.
    void TearDown() override { EXPECT_EQ(fakeBus().openHandleCount(), 0u); }
};

TEST_F(CalHandle, RefusedOpensLeaveNoVylanHandle)
{
    struct Case {
        const char* what;
        int32_t tx;
        int32_t rx;
        uint32_t flags;
        void (*fault)(FakeBus&);  // null: refused before the VYLAN library is called
    };
    // The identifiers sit just outside the limits: 0x800 follows the highest 11-bit value 0x7FF,
    // and 0x40000000 follows 0x3FFFFFFF, the top of the 29-bit range that starts at 0x20000000.
    // The lambdas capture nothing, so they convert to the plain function pointer.
    const Case cases[] = {
        {"no identifier", -1, -1, 0, nullptr},
        {"tx between the 11-bit and 29-bit ranges", 0x800, 0x581, 0, nullptr},
        {"rx above the 29-bit range", 0x601, 0x40000000, 0, nullptr},
        {"SDO handle without rx", 0x601, -1, CANCAL_FLAG_SDO, nullptr},
        {"queued SDO handle without tx", -1, 0x581, CANCAL_FLAG_SDO_QUEUED, nullptr},
        {"VYLAN library too old", 0x601, 0x581, CANCAL_FLAG_SDO, [](FakeBus& bus) { bus.vylanVersion = 0x22FF; }},
        {"rx identifier refused", 0x601, 0x581, CANCAL_FLAG_SDO,
         [](FakeBus& bus) { bus.idAddResults[0x581] = VYLAN_INVALID_PARAMETER; }},
        {"29-bit mask refused", 0x601, 0x20000581, CANCAL_FLAG_SDO,
         [](FakeBus& bus) { bus.ioctlResults[VYLAN_IOCTL_SET_29BIT_MASK] = VYLAN_NOT_SUPPORTED; }},
        {"tx identifier refused for the remote server", 0x181, -1, CANCAL_FLAG_RTR_SERVER,
         [](FakeBus& bus) { bus.idAddResults[0x181] = VYLAN_INVALID_PARAMETER; }},
    };
    for (const Case& c : cases) {
        fakeBus().reset();
        if (c.fault) {
            c.fault(fakeBus());
        }
        EXPECT_EQ(canCalOpen(0, c.tx, c.rx, c.flags, 100, 100), nullptr) << c.what;
        // A row with a fault gets as far as one driver open, even for the version check, and fails
        // after it, so the library has to close that handle again. A row without a fault must not
        // open anything.
        EXPECT_EQ(fakeBus().opens().size(), c.fault ? 1u : 0u) << c.what;
        EXPECT_EQ(fakeBus().openHandleCount(), 0u) << c.what;
    }
}

TEST_F(CalHandle, OpenChoosesModeAndQueues)
{
    struct Case {
        int32_t tx;
        int32_t rx;
        uint32_t flags;
        OpenCall expected;
    };
    // Expected values are net, mode, tx queue, rx queue, tx timeout and rx timeout. The remote
    // server changes the mode from 16 to 32, and automatic answers add 2. A queue is -1 where its
    // identifier is -1, except that a remote server gets a receive queue without an rx identifier,
    // since requests arrive on tx.
    const Case cases[] = {
        {0x601, 0x581, CANCAL_FLAG_SDO, {7, 16, 1, 1, 30, 40}},
        {0x601, 0x581, CANCAL_FLAG_SDO_QUEUED, {7, 16, 127, 127, 30, 40}},
        {0x123, -1, 0, {7, 16, 1, -1, 30, 40}},
        {-1, 0x123, 0, {7, 16, -1, 1, 30, 40}},
        {0x123, -1, CANCAL_FLAG_RTR_SERVER, {7, 32, 1, 1, 30, 40}},
        {0x123, -1, CANCAL_FLAG_RTR_SERVER | CANCAL_FLAG_RTR_AUTO_ANSWER, {7, 34, 1, 1, 30, 40}},
    };
    for (const Case& c : cases) {
        fakeBus().reset();
        CanCalHandle h = canCalOpen(0x107, c.tx, c.rx, c.flags, 30, 40);  // the net is taken modulo 256
        ASSERT_NE(h, nullptr) << c.flags;
        const OpenCall& open = fakeBus().opens().at(0);
        EXPECT_EQ(open.net, c.expected.net);
        EXPECT_EQ(open.mode, c.expected.mode) << c.flags;
        EXPECT_EQ(open.txQueue, c.expected.txQueue) << c.flags;
        EXPECT_EQ(open.rxQueue, c.expected.rxQueue) << c.flags;
        EXPECT_EQ(open.txTimeout, 30);
        EXPECT_EQ(open.rxTimeout, 40);
        EXPECT_EQ(canCalClose(h), MCAL_OK);
    }
}

TEST_F(CalHandle, OpenEnablesTheIdentifiersItReceives)
{
    CanCalHandle sdo = canCalOpen(0, 0x601, 0x20000581, CANCAL_FLAG_SDO, 100, 100);
    ASSERT_NE(sdo, nullptr);
    const VYLAN_HANDLE sdoVylan = fakeBus().handles().at(0);
    // The tx identifier is not enabled, as nothing is received on it. The mask ioctl belongs to
    // the 29-bit rx identifier; opening with 0x581 causes no ioctl, as the parameter test below
    // shows.
    EXPECT_EQ(fakeBus().enabledIds(sdoVylan), (std::set<int32_t>{0x20000581}));
    ASSERT_EQ(fakeBus().ioctls().size(), 1u);
    EXPECT_EQ(fakeBus().ioctls()[0].command, VYLAN_IOCTL_SET_29BIT_MASK);
    EXPECT_EQ(fakeBus().ioctls()[0].value, 0);
    EXPECT_EQ(canCalClose(sdo), MCAL_OK);

    // With the driver answering remote requests itself, the rx identifier
    // becomes the answer's identifier and the handle receives on tx only.
    const uint32_t driverAnswers = CANCAL_FLAG_RTR_AUTO_ANSWER | CANCAL_FLAG_RTR_SERVER | CANCAL_FLAG_RTR_ID_TO_DRIVER;
    CanCalHandle server = canCalOpen(0, 0x181, 0x182, driverAnswers, 100, 100);
    ASSERT_NE(server, nullptr);
    // handles() lists open handles, so index 0 is the server now that the first one is closed. The
    // record of opens keeps closed ones too, hence back() further down.
    const VYLAN_HANDLE serverVylan = fakeBus().handles().at(0);
    EXPECT_EQ(fakeBus().enabledIds(serverVylan), (std::set<int32_t>{0x181}));
    EXPECT_EQ(fakeBus().ioctls().back().command, VYLAN_IOCTL_AUTOANSWER_ID);
    EXPECT_EQ(fakeBus().ioctls().back().value, 0x182);
    EXPECT_EQ(fakeBus().opens().back().rxQueue, 1);
    EXPECT_EQ(canCalClose(server), MCAL_OK);
}

TEST_F(CalHandle, CloseOfAnRxOnlyHandleClosesItsVylanHandle)
{
    CanCalHandle h = canCalOpen(0, -1, 0x123, 0, 100, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(fakeBus().openHandleCount(), 1u);
    // TearDown then checks that the count has gone back to 0, so a close that skips a handle
    // without a tx side would fail there.
    EXPECT_EQ(canCalClose(h), MCAL_OK);
}

TEST_F(CalHandle, ChangeParametersKeepsWhatIsMinusOne)
{
    CanCalHandle h = canCalOpen(0, 0x601, 0x581, CANCAL_FLAG_SDO, 100, 200);
    ASSERT_NE(h, nullptr);
    const VYLAN_HANDLE vylan = fakeBus().handles().at(0);
    EXPECT_EQ(canCalChgHndParams(h, -1, -1, -1, -1), MCAL_OK);
    EXPECT_TRUE(fakeBus().ioctls().empty());
    EXPECT_EQ(fakeBus().enabledIds(vylan), (std::set<int32_t>{0x581}));

    // Here 0x20000000 is refused, although canCalOpen takes a 29-bit rx identifier. Of the
    // negative values, -1 means keep, while -2 is an error.
    EXPECT_EQ(canCalChgHndParams(h, -1, 0x20000000, -1, -1), MCAL_PARA_ERROR);
    EXPECT_EQ(canCalChgHndParams(h, 0x800, -1, -1, -1), MCAL_PARA_ERROR);
    EXPECT_EQ(canCalChgHndParams(h, -2, -1, -1, -1), MCAL_PARA_ERROR);

    // Node 2 instead of node 1: answers now come on 0x582 only, and the
    // next frame goes out on 0x602.
    ASSERT_EQ(canCalChgHndParams(h, 0x602, 0x582, 300, 400), MCAL_OK);
    EXPECT_EQ(fakeBus().enabledIds(vylan), (std::set<int32_t>{0x582}));
    const uint8_t data[1] = {7};
    ASSERT_EQ(canCalSend(h, data, 1), MCAL_OK);
    EXPECT_EQ(fakeBus().sent().back().id, 0x602);
    // One ioctl per timeout, receive first: 400 is the last argument and 300 the one before it.
    // The identifier change itself adds none.
    ASSERT_EQ(fakeBus().ioctls().size(), 2u);
    EXPECT_EQ(fakeBus().ioctls()[0].command, VYLAN_IOCTL_SET_RX_TIMEOUT);
    EXPECT_EQ(fakeBus().ioctls()[0].value, 400);
    EXPECT_EQ(fakeBus().ioctls()[1].command, VYLAN_IOCTL_SET_TX_TIMEOUT);
    EXPECT_EQ(fakeBus().ioctls()[1].value, 300);

    // The same rx identifier again is already enabled: it must stay so.
    EXPECT_EQ(canCalChgHndParams(h, -1, 0x582, -1, -1), MCAL_OK);
    EXPECT_EQ(fakeBus().enabledIds(vylan), (std::set<int32_t>{0x582}));

    // A refused identifier changes nothing.
    fakeBus().idAddResults[0x583] = VYLAN_INVALID_PARAMETER;
    // The tx change is valid by itself but must not be kept when the rx identifier is refused; the
    // next frame therefore still goes out on 0x602.
    EXPECT_EQ(canCalChgHndParams(h, 0x603, 0x583, -1, -1), MCAL_PARA_ERROR);
    EXPECT_EQ(fakeBus().enabledIds(vylan), (std::set<int32_t>{0x582}));
    ASSERT_EQ(canCalSend(h, data, 1), MCAL_OK);
    EXPECT_EQ(fakeBus().sent().back().id, 0x602);
    EXPECT_EQ(canCalClose(h), MCAL_OK);
}

TEST_F(CalHandle, ChangeParametersNeedsAnSdoHandle)
{
    CanCalHandle h = canCalOpen(0, 0x601, 0x581, 0, 100, 200);
    ASSERT_NE(h, nullptr);
    // All -1 succeeds on an SDO handle, so the kind of handle is checked even when there is
    // nothing to change.
    EXPECT_EQ(canCalChgHndParams(h, -1, -1, -1, -1), MCAL_PARA_ERROR);
    EXPECT_EQ(canCalClose(h), MCAL_OK);
}

TEST_F(CalHandle, SetBaudrateUsesATemporaryHandle)
{
    // The value goes to the driver unchanged, upper bits included. The handle opened for it has
    // mode 0 and queues of 2, unlike those of canCalOpen.
    EXPECT_EQ(canCalSetBaudrate(3, 0x20000000 | 250000), MCAL_OK);
    ASSERT_EQ(fakeBus().opens().size(), 1u);
    const OpenCall& open = fakeBus().opens()[0];
    EXPECT_EQ(open.net, 3);
    EXPECT_EQ(open.mode, 0u);
    EXPECT_EQ(open.txQueue, 2);
    EXPECT_EQ(open.rxQueue, 2);
    ASSERT_EQ(fakeBus().bitrates().size(), 1u);
    EXPECT_EQ(fakeBus().bitrates()[0].second, 0x20000000u | 250000);

    // The temporary handle must be closed after a failure too, which TearDown checks. In the next
    // case the open fails first, so its result is returned and not the busy code that is still
    // set.
    fakeBus().setBaudrateResult = VYLAN_CONTR_BUSY;
    EXPECT_EQ(canCalSetBaudrate(3, 2), MCAL_CAN_CONTR_BUSY);
    fakeBus().openResult = VYLAN_NET_NOT_FOUND;
    EXPECT_EQ(canCalSetBaudrate(99, 2), MCAL_NET_NOT_FOUND);
}

}  // namespace
}  // namespace obexa::test
