#pragma once

#include "network_namespace.h"

#include "nodix/nodix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace nodixtest {

// Each test gets a fresh network namespace of its own, so its ports 3677
// and 3678 are its own too; the library is closed again after it.
class NodixNetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string reason = enterFreshNetworkNamespace(); !reason.empty())
            GTEST_SKIP() << reason;
    }
    void TearDown() override
    {
        while (nodixCleanup() == NODIX_STILL_OPEN) { }
    }
};

// Sends a datagram to the library's port on the loopback, as a hostile peer
// of the test's namespace would.
void sendToLibrary(const std::vector<uint8_t>& datagram);

}  // namespace nodixtest
