#pragma once

#include "packet.h"

#include <netinet/in.h>
#include <string>
#include <vector>

namespace nodix {

// One local IPv4 address that the library sends and receives on.
struct NodixAdapter {
    Mac mac{};
    std::string description;  // at most 63 characters
    unsigned index = 0;  // interface index
    unsigned ordinal = 0;  // of the address within its interface
    in_addr address{};
    in_addr broadcast{};
    in_addr netmask{};
};

constexpr size_t kMaxRealAdapters = 63;

// Each IPv4 address (other than 0.0.0.0) of an Ethernet interface with a
// 6-byte hardware address, at most 63, then localhost. Empty when the
// interface list cannot be read.
std::vector<NodixAdapter> enumerateUDPAdapters();

}  // namespace nodix
