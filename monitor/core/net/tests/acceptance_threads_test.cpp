// The receive thread checks 29-bit identifiers while the GUI thread edits
// the ranges.
#include "net/acceptance_filter.h"
#include "recording_sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

VYLAN_RESULT succeed(VYLAN_HANDLE, std::int32_t)
{
    return VYLAN_SUCCESS;
}

VYLAN_RESULT plainStatus(VYLAN_HANDLE, CAN_IF_STATUS* status)
{
    *status = CAN_IF_STATUS{};
    return VYLAN_SUCCESS;
}

VYLAN_RESULT anyIoctl(VYLAN_HANDLE, uint32_t, void*)
{
    return VYLAN_SUCCESS;
}

TEST(AcceptanceFilterThreads, ChecksWhileRangesChange)
{
    NetEntryPoints vylan;
    vylan.canIdAdd = &succeed;
    vylan.canIdDelete = &succeed;
    vylan.canStatus = &plainStatus;
    vylan.canIoctl = &anyIoctl;
    RecordingSink sink;
    CAcceptanceFilter filter(vylan, sink);
    filter.AddRange({0x1000, 0x1FFF, true});
    filter.Attach(256);
    // The checks below need the ranges to be tested in the filter itself and not by regions in the
    // driver.
    ASSERT_FALSE(filter.RegionsInDriver());

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread receiver([&] {
        while (!done) {
            // No edit below touches either identifier, so their answers must hold at every moment
            // of an edit.
            if (!filter.IsAccepted(0x1800) || filter.IsAccepted(0x5000))
                ++wrong;  // 0x1800 stays in, 0x5000 never gets in
            // The answer changes with the edits, so it is not judged. The call makes reads hit the
            // range being changed.
            filter.IsAccepted(0x3000);
        }
    });
    for (int round = 0; round < 200; ++round) {
        filter.AddRange({0x2000, 0x3FFF, true});
        // Leaves 0x2000 to 0x27FF and 0x3801 to 0x3FFF, so the next removal has to take out two
        // separate pieces.
        filter.RemoveRange({0x2800, 0x3800, true});
        filter.RemoveRange({0x2000, 0x3FFF, true});
    }
    // Must come before the join, or the receiver would loop forever.
    done = true;
    receiver.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(filter.IsAccepted(0x1000));
    EXPECT_FALSE(filter.IsAccepted(0x3000));
    filter.Detach();
    EXPECT_FALSE(filter.IsAccepted(0x1000)) << "detached, nothing is accepted";
}

}  // namespace
