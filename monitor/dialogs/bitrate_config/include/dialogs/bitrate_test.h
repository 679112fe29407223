#pragma once

#include "processing/bitrate_table.h"
#include "vylan/vylan.h"

#include <cstdint>
#include <string>

// "Test bitrate...": an entry set on the net through the VYLAN library, and
// what the driver reports back. The calls may block on the driver, so the
// dialog runs them off its thread.
namespace bitrateconfig {

// The VYLAN entry points the test calls; the optional ones may be null.
struct BitrateTestCalls {
    PFN_canOpen canOpen = nullptr;
    PFN_canClose canClose = nullptr;
    PFN_canSetBaudrate canSetBaudrate = nullptr;
    PFN_canIoctl canIoctl = nullptr;
    PFN_canSetBaudrateX canSetBaudrateX = nullptr;
    PFN_canFormatError canFormatError = nullptr;
};

// The box that reports the test: its text and whether it is a success.
struct BitrateTestReport {
    bool succeeded = false;
    std::string text;
};

BitrateTestReport RunBitrateTest(const BitrateTestCalls& vylan, std::int32_t net,
                                 const processing::BitrateEntry& entry);

}  // namespace bitrateconfig
