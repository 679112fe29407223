#pragma once

#include "adapters.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace nodix {

// The library's UDP sockets, one per adapter entry in table order, each
// bound to port 3678 of its address.
class Transport {
public:
    Transport() = default;
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Opens the sockets; on failure prints its diagnostic, closes what it
    // opened and returns the library's result code.
    int open(const std::vector<NodixAdapter>& adapters);
    void close();

    // Broadcasts the datagram to port 3677 from every socket.
    void sendToAll(std::span<const uint8_t> datagram);

    struct Received {
        int result = 0;  // negative: failed; 0: nothing yet; positive: a wait or a datagram
        std::span<const uint8_t> datagram;  // empty unless a datagram was taken
    };
    // Takes the next datagram of the sockets that the last wait found
    // readable; when none is left, waits at most timeoutMs (0 taken as 1)
    // for readability and returns the wait's result with no datagram.
    // Datagrams above 512 bytes are dropped whole.
    Received receive(int timeoutMs);

private:
    std::vector<int> sockets_;
    std::vector<bool> readable_;
    std::array<uint8_t, kMaxPacketSize> buffer_{};
};

}  // namespace nodix
