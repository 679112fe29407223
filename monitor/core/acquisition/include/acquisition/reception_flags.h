#pragma once

#include <atomic>
#include <cstdint>

// The acquisition flags the GUI thread and the receive thread share. Each
// is written by one side and read by the other without a lock, so each is
// atomic.
struct ReceptionFlags {
    std::atomic<bool> receptionRunning{false};
    std::atomic<bool> receptionPaused{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> threadInRunPhase{false};
    std::atomic<bool> notPausedAfterRead{false};
    std::atomic<std::uint32_t> receiveErrorCount{0};
    std::atomic<std::uint32_t> lastReceiveError{0};
    std::atomic<std::uint32_t> receiveThreadActive{0};
};
