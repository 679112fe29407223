#pragma once

// The devices the simulator plays, read from a small text file:
//
//   device 02:00:00:00:00:01        starts a device with its MAC
//   password secret                 requests must carry this password's digest
//                                   (without the line: no digest, 0xAA bytes)
//   discover reply|silent|late|twice|garbage|truncated
//   config verify|nack|silent|late|twice|garbage|reply-first
//   delay 1500                      milliseconds of a late answer
//   option ID SUBID TYPE VALUE      VALUE by type: text, dotted IPv4, number,
//                                   MAC, else hexadecimal bytes
//
// Numbers may be decimal or 0x-hexadecimal; '#' starts a comment line.

#include "packet.h"

#include <optional>
#include <string>
#include <vector>

namespace nodixsim {

struct SimOption {
    NodixOptDesc desc;
    std::vector<uint8_t> data;
};

struct SimDevice {
    nodix::Mac mac{};
    std::optional<std::string> password;
    std::string discoverMode = "reply";
    std::string configMode = "verify";
    int delayMs = 1500;
    std::vector<SimOption> options;
};

// Reads the file; throws std::runtime_error naming the file and line.
std::vector<SimDevice> readDeviceFile(const std::string& path);

// The device's answer to a discovery: all its options, its MAC in the header.
std::vector<uint8_t> replyPacket(const SimDevice& device);
// An acknowledgement (type 5) or rejection (type 6) from the device.
std::vector<uint8_t> verdictPacket(const SimDevice& device, uint16_t type);
// Whether a configuration request carries the device's password digest (or,
// for a device without password, no digest at all).
bool signatureMatches(const SimDevice& device, std::span<const uint8_t> request);

}  // namespace nodixsim
