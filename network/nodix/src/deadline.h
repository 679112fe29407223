#pragma once

#include "qorm/qorm.h"

#include <cstdint>

namespace nodix {

// A point on the monotonic clock a time-out from now.
class Deadline {
public:
    explicit Deadline(int timeoutMs) : end_(now() + static_cast<uint64_t>(timeoutMs > 0 ? timeoutMs : 0) * kNsPerMs) { }

    bool passed() const { return now() >= end_; }
    // Whole milliseconds left, rounded up.
    int remainingMs() const
    {
        const uint64_t current = now();
        return current >= end_ ? 0 : static_cast<int>((end_ - current + kNsPerMs - 1) / kNsPerMs);
    }

private:
    static constexpr uint64_t kNsPerMs = 1000000;
    static uint64_t now()
    {
        uint64_t nanoseconds = 0;
        qormTimeGet(&nanoseconds);
        return nanoseconds;
    }

    uint64_t end_;
};

}  // namespace nodix
