/*
 * Builds frames and test bytes, and plays scripted replies. The script is a queue: on appends an
 * entry, and onFrame tests a frame against the front entry alone, then removes it and hands out
 * its replies, so entries fire once each, in order.
 */
#include "scripted_peer.h"

#include <algorithm>

namespace obexa::test {

CMSG frameOf(int32_t id, std::initializer_list<uint8_t> bytes, uint8_t len)
{
    CMSG frame{};
    frame.id = id;
    frame.len = len;
    // The frame starts zeroed, so bytes not given stay 0. No more than 8 may be given, the room in
    // data.
    std::copy(bytes.begin(), bytes.end(), frame.data);
    return frame;
}

std::vector<uint8_t> bytesOf(const CMSG& frame)
{
    return {frame.data, frame.data + 8};
}

std::vector<uint8_t> pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        // The values run 1, 8, 15 and wrap at 256: index 37 gives 260, stored as 4.
        bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    return bytes;
}

std::vector<CMSG> segmentsOf(int32_t id, const std::vector<uint8_t>& data, size_t offset, int first, int count)
{
    std::vector<CMSG> segments;
    for (int i = 0; i < count && offset < data.size(); ++i) {
        // 15 bytes from offset 0 make segments of 7, 7 and 1 bytes; with first 1, the last starts
        // with 0x83.
        const size_t n = std::min<size_t>(7, data.size() - offset);
        CMSG segment = frameOf(id, {uint8_t(first + i)});
        std::copy_n(data.begin() + ptrdiff_t(offset), n, &segment.data[1]);
        offset += n;
        if (offset == data.size()) {
            segment.data[0] |= 0x80;
        }
        segments.push_back(segment);
    }
    return segments;
}

ScriptedPeer& ScriptedPeer::on(Match match, std::vector<CMSG> replies)
{
    script_.push_back({std::move(match), std::move(replies)});
    return *this;
}

std::vector<CMSG> ScriptedPeer::onFrame(const CMSG& frame)
{
    if (frame.id != heardId_ || script_.empty() || !script_.front().match(frame)) {
        return {};
    }
    std::vector<CMSG> replies = std::move(script_.front().replies);
    script_.pop_front();
    return replies;
}

ScriptedPeer::Match command(uint8_t value, uint8_t mask)
{
    return [value, mask](const CMSG& frame) { return (frame.data[0] & mask) == value; };
}

}  // namespace obexa::test
