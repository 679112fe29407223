#pragma once

#include <chrono>

// The longest the main dialog's exit waits for each thread. No wait is
// without limit: a thread that may itself be waiting for the GUI thread
// (a remote command, a message box from a worker) must not hold the exit
// for ever.
namespace exit_limits {
using namespace std::chrono_literals;
constexpr std::chrono::milliseconds kReceiveThread = 20s;
constexpr std::chrono::milliseconds kPreTriggerWriter = 20s;
constexpr std::chrono::milliseconds kConversionWorkers = 20s;
constexpr std::chrono::milliseconds kStatisticsPoll = 20s;
constexpr std::chrono::milliseconds kNetEnumeration = 20s;
constexpr std::chrono::milliseconds kRemoteServer = 20s;
// A conversion queue with exactly one file left gets this long to finish
// before the user is asked about aborting it.
constexpr std::chrono::milliseconds kLastConversionGrace = 1s;
}  // namespace exit_limits
