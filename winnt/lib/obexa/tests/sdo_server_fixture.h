#pragma once

// A CAL handle on the in-process bus as the SDO server of node 1, with a
// scripted client on the other side. Objects are 0x2080 subindex 0x81, whose
// multiplexer bytes are 0x80, 0x20, 0x81.

#include "fake_bus.h"
#include "obexa/obexa.h"
#include "scripted_peer.h"

#include <gtest/gtest.h>

#include <optional>

namespace obexa::test {

class SdoServerTest : public ::testing::Test {
public:
    static constexpr int32_t kRequestId = 0x601;
    static constexpr int32_t kAnswerId = 0x581;
    static constexpr int32_t kRxTimeoutMs = 250;
    static constexpr uint8_t kMux0 = 0x80, kMux1 = 0x20, kMux2 = 0x81;
    static constexpr uint32_t kMux = 0x812080;

    // A frame of the client.
    static CMSG request(std::initializer_list<uint8_t> bytes, uint8_t len = 8)
    {
        return frameOf(kRequestId, bytes, len);
    }

protected:
    void SetUp() override
    {
        fakeBus().reset();
        fakeBus().setPeer([this](const CMSG& frame) { return client.onFrame(frame); });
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
        h = canCalOpen(0, kAnswerId, kRequestId, flags, 100, kRxTimeoutMs);
        ASSERT_NE(h, nullptr);
    }
    // The client's frame reaches the server's queue.
    static void deliver(const CMSG& frame) { fakeBus().deliver(frame); }
    static void deliver(const std::vector<CMSG>& frames)
    {
        for (const CMSG& frame : frames) {
            fakeBus().deliver(frame);
        }
    }
    // Waits for the request; ASSERTs that it came as the expected kind.
    void waitFor(int32_t expectedKind)
    {
        uint32_t mux = 0;
        int32_t kind = -1, len = 0;
        uint8_t data[4];
        ASSERT_EQ(canCalServerWaitEx(h, &mux, &kind, &len, data), MCAL_OK);
        ASSERT_EQ(kind, expectedKind);
        ASSERT_EQ(mux, kMux);
    }
    // The frames the server sent.
    static std::vector<CMSG> answers()
    {
        std::vector<CMSG> sent;
        for (const CMSG& frame : fakeBus().sent()) {
            if (frame.id == kAnswerId) {
                sent.push_back(frame);
            }
        }
        return sent;
    }
    // The abort frame the server sent last; it must name the object.
    static std::optional<uint32_t> abortSent()
    {
        const std::vector<CMSG> sent = answers();
        if (sent.empty() || sent.back().data[0] != 0x80) {
            return std::nullopt;
        }
        const CMSG& abort = sent.back();
        EXPECT_EQ(bytesOf(abort)[1], kMux0);
        EXPECT_EQ(bytesOf(abort)[2], kMux1);
        EXPECT_EQ(bytesOf(abort)[3], kMux2);
        return abort.data[4] | abort.data[5] << 8 | abort.data[6] << 16 | uint32_t(abort.data[7]) << 24;
    }

    ScriptedPeer client{kAnswerId};
    CanCalHandle h = nullptr;
};

}  // namespace obexa::test
