#pragma once

#include <chrono>
#include <functional>

namespace orvek::test {

// How long a test waits for something that comes in a moment on an idle
// machine: a safety net for a busy one, never a measure of speed.
constexpr std::chrono::seconds kPatience{120};

// Polls condition every 10 ms until it holds or limit has passed; returns
// whether it held.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = kPatience);

}  // namespace orvek::test
