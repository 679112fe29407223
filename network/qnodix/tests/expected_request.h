#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The configuration request the device must receive, built field by field:
// its header for the target MAC, the options as given (padding included)
// and the digest of the password, or sixteen 0xAA bytes without one.
std::vector<uint8_t> expectedConfigRequest(const std::vector<uint8_t>& mac, const std::vector<uint8_t>& options,
                                           const std::optional<std::string>& password);
