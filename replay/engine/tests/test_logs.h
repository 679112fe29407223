#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vylan/vylan.h"

// Monitor logs for the replay tool's tests and benchmark, written by the
// monitor's own log writer.
namespace replay::test {

struct LoggedFrame {
    CMSG_X record{};  // id, len (bit 7 for CAN FD) and data
    std::int64_t timeUs = 0;  // since 1970
    bool noBitrateSwitch = false;
};

LoggedFrame classicFrame(std::uint32_t id, std::vector<std::uint8_t> data, std::int64_t timeUs);
LoggedFrame fdFrame(std::uint32_t id, const std::vector<std::uint8_t>& data, std::int64_t timeUs);

// Writes a binary log (path without extension gets ".qrmlog"); returns the
// path written, empty on failure.
std::string writeMonitorLog(const std::string& path, const std::vector<LoggedFrame>& frames,
                            std::uint32_t bitrateWord = 2, std::int32_t net = 42);

}  // namespace replay::test
