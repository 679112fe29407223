#pragma once

#include "packet.h"

#include "qorm/qorm.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace nodix {

// The last reply of each discovered device, by 1-based client index, shared
// between the caller's thread and the worker under one mutex. A device is
// known by the MAC in its reply's header and keeps its index until the
// table is cleared.
class ClientTable {
public:
    // False when the mutex cannot be made.
    bool open(int maxClients);
    void close();

    void clear();
    // Stores a reply (a packet at least a header long) and returns its
    // index, or -1 when the table is full or memory runs out.
    int store(std::span<const uint8_t> reply);
    int count();
    // Index of the device with that MAC, or 0.
    int indexOf(const Mac& mac);

    // Runs read on the stored reply of the client and returns its result,
    // or NODIX_BAD_CLIENT for an index outside the table.
    int withReply(int clientIndex, const std::function<int(std::span<const uint8_t>)>& read);

private:
    class Lock;

    QormMutex mutex_{};
    bool opened_ = false;
    size_t maxClients_ = 0;
    std::vector<std::vector<uint8_t>> replies_;
};

}  // namespace nodix
