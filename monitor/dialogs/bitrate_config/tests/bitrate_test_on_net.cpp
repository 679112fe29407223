/*
 * Runs RunBitrateTest against the VYLAN library on virtual net 42 and checks the report it
 * returns. After a successful run a separate process reads the rate back, which shows that the
 * setting reached the net and not just the handle. The fixture keeps the net open around each
 * test.
 */
#include "dialogs/bitrate_config_model.h"
#include "dialogs/bitrate_test.h"

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"

#include <gtest/gtest.h>

namespace {

using namespace bitrateconfig;

constexpr std::int32_t kNet = 42;
constexpr std::int32_t kMissingNet = 200;

// Returns a fresh copy, so a test can take out one function without touching the others.
BitrateTestCalls libraryCalls()
{
    BitrateTestCalls calls;
    calls.canOpen = canOpen;
    calls.canClose = canClose;
    calls.canSetBaudrate = canSetBaudrate;
    calls.canIoctl = canIoctl;
    calls.canSetBaudrateX = canSetBaudrateX;
    calls.canFormatError = canFormatError;
    return calls;
}

// What another process on the net reads of its bit rate.
std::string readByAnotherProcess()
{
    const auto run =
        orvek::test::runProgram(orvek::test::binPath("bitrate_details_reader").string(), {std::to_string(kNet)});
    // A failed reader shows its error output here; the text is returned all the same and then
    // fails the caller's comparison.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
}

// The monitor keeps the net open meanwhile, so the rate stays on it.
class BitrateTestOnNet : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(canOpen(kNet, VYLAN_MODE_FD, 1, 1, 0, 0, &monitor_), VYLAN_SUCCESS); }
    void TearDown() override { canClose(monitor_); }

    VYLAN_HANDLE monitor_ = VYLAN_NO_HANDLE;
    const NetRecord net_{"VIRTUAL CAN", 0x28862, 80000000, 13};
};

TEST_F(BitrateTestOnNet, ClassicWordsReachTheNet)
{
    processing::BitrateEntry index = MakeNewEntry("", VYLAN_BITRATE_MODE_INDEX, false, net_);
    index.setting.nominal.value = 4;
    const BitrateTestReport report = RunBitrateTest(libraryCalls(), kNet, index);
    EXPECT_TRUE(report.succeeded) << report.text;
    // rfind with position 0 tests only how the text begins, leaving the segment values open.
    EXPECT_EQ(report.text.rfind("Setting the bitrate was successful:\n\n\t250.0 kbit/s   tseg1: ", 0), 0u)
        << report.text;
    // Index 4 is 250 kbit/s and comes back as the word 4; the data rate is 0 without CAN FD.
    EXPECT_EQ(readByAnotherProcess(), "250000 0 4\n");

    const processing::BitrateEntry numeric = MakeNewEntry("", VYLAN_BITRATE_MODE_NUMERIC, false, net_);
    EXPECT_TRUE(RunBitrateTest(libraryCalls(), kNet, numeric).succeeded);
    // The low part of the word is the rate itself: 0x7A120 is 500000.
    EXPECT_EQ(readByAnotherProcess(), "500000 0 2007A120\n");
}

TEST_F(BitrateTestOnNet, FailuresAreReported)
{
    const processing::BitrateEntry entry = MakeNewEntry("", VYLAN_BITRATE_MODE_TIMING, true, net_);
    // Fault mended: a net that cannot be opened is reported, not passed over in silence.
    const BitrateTestReport missing = RunBitrateTest(libraryCalls(), kMissingNet, entry);
    EXPECT_FALSE(missing.succeeded);
    EXPECT_EQ(missing.text.rfind("The CAN net 200 cannot be opened: error ", 0), 0u) << missing.text;

    processing::BitrateEntry refused = MakeNewEntry("", VYLAN_BITRATE_MODE_NUMERIC, false, net_);
    // A rate of 0 is refused, which gives the failure report on a net that does open.
    refused.setting.nominal.value = 0;
    const BitrateTestReport failed = RunBitrateTest(libraryCalls(), kNet, refused);
    EXPECT_FALSE(failed.succeeded);
    EXPECT_EQ(failed.text.rfind("The bitrate setting failed with error: ", 0), 0u) << failed.text;
    EXPECT_NE(failed.text.find("\n\n"), std::string::npos) << failed.text;

    BitrateTestCalls old = libraryCalls();
    // Stands for a library without this function, which the CAN FD entry needs.
    old.canSetBaudrateX = nullptr;
    EXPECT_EQ(RunBitrateTest(old, kNet, entry).text,
              "The version of the VYLAN library is outdated.\nPlease update the CAN driver for CAN FD support.");
}

}  // namespace
