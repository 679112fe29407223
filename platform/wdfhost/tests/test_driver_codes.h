#pragma once

#include <cstdint>

// The test driver's own control codes and records (function numbers past
// those of the virtual CAN driver).
constexpr uint32_t kTestEcho = 0x80003000;  // output = input
constexpr uint32_t kTestPark = 0x80003004;  // pends (cancelable); input: optional uint32 ms to complete after
constexpr uint32_t kTestRelease = 0x80003008;  // completes every parked request of the board
constexpr uint32_t kTestCounters = 0x8000300C;  // output: TestCounters

constexpr uint32_t kTestLinkCreatedMessage = 0x40070013;

struct TestCounters {
    uint32_t creates;
    uint32_t cleanups;
    uint32_t closes;
    uint32_t cancels;
    uint32_t suspends;
    uint32_t resumes;
    uint32_t removals;
    uint32_t parked;
};
static_assert(sizeof(TestCounters) == 32);
