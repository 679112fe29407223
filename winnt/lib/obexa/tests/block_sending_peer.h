#pragma once

// The sending side of a block transfer played by the other node: blocks
// sized and repeated as the receiver's acknowledgements ask, then the end
// frame with the CRC of the data. One segment of one block can be lost on
// the way, as a disturbed bus loses it.

#include "vylan/vylan.h"

#include <cstdint>
#include <vector>

namespace obexa::test {

class BlockSendingPeer {
public:
    // A segment that never reaches the receiver: its sequence number in the
    // block, counting blocks from 1; none when block is 0.
    struct Loss {
        int block = 0;
        int sequence = 0;
    };

    // The peer hears frames on heardId and sends on sendId; it starts with
    // the first block on the frame whose byte 0 matches startCommand under
    // startMask.
    BlockSendingPeer(int32_t heardId, int32_t sendId, std::vector<uint8_t> data, uint8_t startCommand,
                     uint8_t startMask, Loss loss)
        : heardId_(heardId), sendId_(sendId), data_(std::move(data)), startCommand_(startCommand),
          startMask_(startMask), loss_(loss)
    { }

    // The hook of the in-process bus.
    std::vector<CMSG> onFrame(const CMSG& frame);

    int blocksSent() const { return blocksSent_; }
    int acknowledgementsHeard() const { return acknowledgementsHeard_; }
    bool ended() const { return ended_; }

private:
    std::vector<CMSG> nextBlock();
    CMSG endFrame() const;

    // A receiver that keeps asking for the same data gets no more blocks
    // after these: it times out instead of running on.
    static constexpr int kMostBlocks = 500;

    int32_t heardId_;
    int32_t sendId_;
    std::vector<uint8_t> data_;
    uint8_t startCommand_;
    uint8_t startMask_;
    Loss loss_;
    size_t position_ = 0;  // first byte of the block in flight
    int blockSize_ = 127;
    int blocksSent_ = 0;
    int acknowledgementsHeard_ = 0;
    bool ended_ = false;
};

}  // namespace obexa::test
