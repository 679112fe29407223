#pragma once

#include "testsupport/child_process.h"
#include "testsupport/test_folders.h"
#include "wdfhost/host.h"

#include <gtest/gtest.h>

#include <filesystem>

// A test host of the test's own; stopped with SIGTERM, which must end it
// cleanly.
class HostProcess {
public:
    HostProcess() : process_(orvek::test::binPath("wdfhost_test_host").string()) { }
    ~HostProcess()
    {
        process_.terminate();
        EXPECT_EQ(process_.waitForExit(std::chrono::seconds(20)), std::optional<int>(wdf::kHostExitOk));
    }
    orvek::test::ChildProcess& process() { return process_; }

private:
    orvek::test::ChildProcess process_;
};

// The board's socket in the test's runtime folder.
inline std::filesystem::path socketPath()
{
    return orvek::test::runtimeFolder() / "CAN2A";
}
