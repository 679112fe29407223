#pragma once

#include "wdfhost/wire.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A bare client of the host's wire, for the host's tests: requests go out
// with ids, completions are read one by one in the order they arrive.
class WireClient {
public:
    // Connects, retrying for a while: the host may still be starting.
    explicit WireClient(const std::filesystem::path& socket);
    ~WireClient();

    bool connected() const { return fd_ >= 0; }

    struct Completion {
        uint32_t requestId = 0;
        uint32_t fileId = 0;
        uint32_t status = 0;
        std::vector<uint8_t> data;
    };

    uint32_t send(wdf::wire::Kind kind, uint32_t fileId, uint32_t code, const std::vector<uint8_t>& input = {},
                  uint32_t outputLength = 0);
    // A header as it stands, followed by payload; false when it could not go.
    bool sendRaw(const wdf::wire::MessageHeader& header, const std::vector<uint8_t>& payload = {});
    // True when the host shut the connection down within the time.
    bool closedByHost(int timeoutMs = 10000);
    // Nothing when the host closed the connection or no answer came in time.
    std::optional<Completion> receive(int timeoutMs = 10000);
    // send, then receive its completion (nothing else may be in flight).
    std::optional<Completion> call(wdf::wire::Kind kind, uint32_t fileId, uint32_t code,
                                   const std::vector<uint8_t>& input = {}, uint32_t outputLength = 0);
    // Opens a file on the device; its id, or 0.
    uint32_t open();

private:
    int fd_ = -1;
    uint32_t nextRequestId_ = 1;
};
