#pragma once

// The other side of a transfer on the in-process bus, played from a script:
// each entry waits for a frame of the handle under test that matches, then
// delivers its replies. Frames that match no waiting entry get no reply.

#include "vylan/vylan.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

namespace obexa::test {

CMSG frameOf(int32_t id, std::initializer_list<uint8_t> bytes, uint8_t len = 8);
std::vector<uint8_t> bytesOf(const CMSG& frame);
// Test data: size bytes that differ from their neighbours.
std::vector<uint8_t> pattern(size_t size);

// Block segments with sequence numbers first, first + 1 ..., 7 bytes each
// from data at offset; the one that reaches the end of data is marked last.
std::vector<CMSG> segmentsOf(int32_t id, const std::vector<uint8_t>& data, size_t offset, int first, int count);

class ScriptedPeer {
public:
    using Match = std::function<bool(const CMSG&)>;

    explicit ScriptedPeer(int32_t heardId) : heardId_(heardId) { }

    ScriptedPeer& on(Match match, std::vector<CMSG> replies);
    // The hook of the in-process bus.
    std::vector<CMSG> onFrame(const CMSG& frame);
    bool finished() const { return script_.empty(); }

private:
    struct Entry {
        Match match;
        std::vector<CMSG> replies;
    };
    int32_t heardId_;
    std::deque<Entry> script_;
};

// Matches on byte 0: exactly, or under a mask.
ScriptedPeer::Match command(uint8_t value, uint8_t mask = 0xFF);

}  // namespace obexa::test
