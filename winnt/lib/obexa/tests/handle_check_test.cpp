// A closed or foreign handle must be told apart without reading the memory
// it points to: under AddressSanitizer any such read of a freed record fails
// the test.

#include "fake_bus.h"
#include "obexa/obexa.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace obexa::test {
namespace {

// Every call of the library that takes a CAL handle.
std::vector<std::pair<const char*, std::function<CanCalResult(CanCalHandle)>>> handleCalls()
{
    // Static storage lets the lambdas use these without a capture and keeps them alive after this
    // function returns. The calls share them, so their contents mean nothing between calls.
    static uint8_t data[8];
    static int32_t len;
    static uint32_t code;
    return {
        {"canCalClose", [](CanCalHandle h) { return canCalClose(h); }},
        {"canCalChgHndParams", [](CanCalHandle h) { return canCalChgHndParams(h, -1, -1, -1, -1); }},
        {"canCalSend", [](CanCalHandle h) { return canCalSend(h, data, 1); }},
        {"canCalWrite", [](CanCalHandle h) { return canCalWrite(h, data, 1); }},
        {"canCalUpdate", [](CanCalHandle h) { return canCalUpdate(h, data, 1); }},
        {"canCalSendRTR", [](CanCalHandle h) { return canCalSendRTR(h); }},
        {"canCalWaitRTR", [](CanCalHandle h) { return canCalWaitRTR(h); }},
        {"canCalTake", [](CanCalHandle h) { return canCalTake(h, data, &len); }},
        {"canCalRead", [](CanCalHandle h) { return canCalRead(h, data, &len); }},
        {"canCalReadRem", [](CanCalHandle h) { return canCalReadRem(h, data, &len); }},
        {"canCalWriteRead", [](CanCalHandle h) { return canCalWriteRead(h, data, 1, data, &len); }},
        {"canCalAbort", [](CanCalHandle h) { return canCalAbort(h); }},
        {"canCalGetByteCount", [](CanCalHandle h) { return canCalGetByteCount(h, &len); }},
        {"canCalInstallProviderHandler",
         [](CanCalHandle h) { return canCalInstallProviderHandler(h, nullptr, nullptr); }},
        {"canCalInstallDataProvider", [](CanCalHandle h) { return canCalInstallDataProvider(h, nullptr, nullptr); }},
        {"canCalInstallConsumerHandler",
         [](CanCalHandle h) { return canCalInstallConsumerHandler(h, nullptr, nullptr); }},
        {"canCalClientUpload", [](CanCalHandle h) { return canCalClientUpload(h, 0x1000, data, &len); }},
        {"canCalClientDownload", [](CanCalHandle h) { return canCalClientDownload(h, 0x1000, data, 1); }},
        {"canCalAbortDomain", [](CanCalHandle h) { return canCalAbortDomain(h, 0x1000, &code); }},
        {"canCalGetAbortCode", [](CanCalHandle h) { return canCalGetAbortCode(h, &code); }},
        {"canCalServerWaitEx", [](CanCalHandle h) { return canCalServerWaitEx(h, &code, &len, &len, data); }},
        {"canCalServerWait", [](CanCalHandle h) { return canCalServerWait(h, &code, &len); }},
        {"canCalServerUpload", [](CanCalHandle h) { return canCalServerUpload(h, data, &len); }},
        {"canCalServerDownload", [](CanCalHandle h) { return canCalServerDownload(h, data, 1); }},
        {"canCalClientBlockDownload", [](CanCalHandle h) { return canCalClientBlockDownload(h, 0x1000, data, 1); }},
        {"canCalClientBlockUpload", [](CanCalHandle h) { return canCalClientBlockUpload(h, 0x1000, data, &len); }},
        {"canCalServerBlockUpload", [](CanCalHandle h) { return canCalServerBlockUpload(h, data, &len); }},
        {"canCalServerBlockDownload", [](CanCalHandle h) { return canCalServerBlockDownload(h, data, 1); }},
    };
}

class HandleCheck : public ::testing::Test {
protected:
    // The bus outlives each test. Without the reset, frames, ioctls and open handles of an earlier
    // test would spoil the checks for empty logs and handle counts.
    void SetUp() override { fakeBus().reset(); }

    // Runs the whole list with one bad handle. The list includes canCalClose, so closing a handle
    // twice is covered as well.
    static void expectRefusedEverywhere(CanCalHandle h, const char* what)
    {
        for (const auto& [name, call] : handleCalls()) {
            // EXPECT lets the loop go on after a failure, so one run names every call that accepts
            // the handle.
            EXPECT_EQ(call(h), MCAL_INVALID_HANDLE) << name << " with " << what;
        }
        // The result code alone would not show that a call was refused before it touched the bus;
        // the empty logs do. They reach back to SetUp, so an open and close earlier in the test
        // must not have sent a frame or issued an ioctl either.
        EXPECT_TRUE(fakeBus().sent().empty()) << what;
        EXPECT_TRUE(fakeBus().ioctls().empty()) << what;
    }
};

TEST_F(HandleCheck, ClosedHandleIsRefusedByEveryCall)
{
    CanCalHandle h = canCalOpen(0, 0x601, 0x581, CANCAL_FLAG_SDO, 100, 100);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(canCalClose(h), MCAL_OK);
    // Checked before the refusals, so a bus handle that canCalClose failed to release shows up
    // here.
    EXPECT_EQ(fakeBus().openHandleCount(), 0u);
    expectRefusedEverywhere(h, "a closed handle");
}

TEST_F(HandleCheck, NullAndForeignHandlesAreRefused)
{
    // Null is tried with no handle open at all; the look-alike below is a live object at a
    // readable address.
    expectRefusedEverywhere(nullptr, "null");

    // Memory that merely starts like a handle record is no handle.
    struct LookAlike {
        uint32_t magic = 0x43414E48;
        // These bytes keep a read a little past the first word inside the object.
        uint8_t rest[256] = {};
    } lookAlike;
    // The look-alike is valid memory, so AddressSanitizer would stay silent if a call read it.
    // Here the result code and the empty logs must show the refusal.
    expectRefusedEverywhere(reinterpret_cast<CanCalHandle>(&lookAlike), "a look-alike record");
}

// The refusals in the other tests happen with no handle open. Here one stays open, so a check that
// only asks whether any handle exists would fail.
TEST_F(HandleCheck, ClosingOneHandleLeavesTheOthersOpen)
{
    CanCalHandle first = canCalOpen(0, 0x601, 0x581, CANCAL_FLAG_SDO, 100, 100);
    CanCalHandle second = canCalOpen(0, 0x602, 0x582, CANCAL_FLAG_SDO, 100, 100);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(canCalClose(first), MCAL_OK);
    // The second close must be refused without disturbing the handle that is still open.
    EXPECT_EQ(canCalClose(first), MCAL_INVALID_HANDLE);
    // Starting at -1 shows that the call really wrote the 0 expected below.
    int32_t count = -1;
    EXPECT_EQ(canCalGetByteCount(second, &count), MCAL_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(canCalClose(second), MCAL_OK);
    // Both closes together must release both bus handles, so a leak by either one leaves a count
    // above 0.
    EXPECT_EQ(fakeBus().openHandleCount(), 0u);
}

}  // namespace
}  // namespace obexa::test
