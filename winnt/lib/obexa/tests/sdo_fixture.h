#pragma once

// A CAL handle on the in-process bus as the SDO client of node 1, with a
// scripted server answering on the other side.

#include "fake_bus.h"
#include "obexa/obexa.h"
#include "scripted_peer.h"
#include "scripted_sdo_server.h"

#include <gtest/gtest.h>

#include <utility>

namespace obexa::test {

constexpr int32_t kRequestId = 0x601;
constexpr int32_t kAnswerId = 0x581;
constexpr int32_t kRxTimeoutMs = 250;

// Opens a CAL handle as the client; server answers every frame it sends.
template <typename Server>
class CalClientTest : public ::testing::Test {
protected:
    explicit CalClientTest(Server first) : server(std::move(first)) { }
    void SetUp() override
    {
        fakeBus().reset();
        fakeBus().setPeer([this](const CMSG& frame) { return server.onFrame(frame); });
    }
    void TearDown() override
    {
        if (h != nullptr) {
            EXPECT_EQ(canCalClose(h), MCAL_OK);
        }
        EXPECT_EQ(fakeBus().openHandleCount(), 0u);
    }
    void open(uint32_t flags = CANCAL_FLAG_SDO)
    {
        h = canCalOpen(0, kRequestId, kAnswerId, flags, 100, kRxTimeoutMs);
        ASSERT_NE(h, nullptr);
    }

    Server server;
    CanCalHandle h = nullptr;
};

class SdoClientTest : public CalClientTest<ScriptedSdoServer> {
protected:
    SdoClientTest() : CalClientTest(ScriptedSdoServer{kRequestId, kAnswerId}) { }
    // Requests whose command byte has the given class (top three bits).
    size_t requestsOfClass(uint8_t commandClass) const
    {
        size_t count = 0;
        for (const CMSG& request : server.requests()) {
            count += (request.data[0] & 0xE0) == commandClass;
        }
        return count;
    }
};

}  // namespace obexa::test
