#pragma once

#include <string>

namespace nodixtest {

// Moves the calling thread, and every thread and process it starts from now
// on, into a fresh network namespace whose only interface is an up loopback.
// The library broadcasts to 255.255.255.255, so its tests never run in the
// machine's own network. Returns an empty text, or why no namespace could
// be made (the test then skips).
std::string enterFreshNetworkNamespace();

// Adds a pair of connected virtual Ethernet interfaces to the current
// namespace, with addresses of the documentation range that never leave it.
// Returns an empty text, or why they could not be made.
std::string addVirtualEthernetPair();

extern const char* const kFirstPairAddress;
extern const char* const kSecondPairAddress;

}  // namespace nodixtest
