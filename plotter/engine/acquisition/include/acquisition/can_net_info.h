#pragma once

#include <array>
#include <cstdint>

#include "vylan/vylan.h"

// What net discovery found out about one net number.
struct CanNetInfo {
    bool found = false;
    bool canFd = false;
    CAN_IF_STATUS status{};
    std::uint64_t timestampFrequency = 0;  // 0 when unknown
};

using CanNetTable = std::array<CanNetInfo, 256>;

// Opens every net number once. With no net at all, entry 0 is marked found
// with the board id "(no net)".
void enumerateCanNets(CanNetTable& nets);
