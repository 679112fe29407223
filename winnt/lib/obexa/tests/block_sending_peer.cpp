/*
 * Answers a start command with the first block and an acknowledgement with the next one, or with
 * the end frame once the acknowledged bytes reach the end of the data.
 */
#include "block_sending_peer.h"

#include "obexa/obexa.h"
#include "scripted_peer.h"

#include <algorithm>

namespace obexa::test {

std::vector<CMSG> BlockSendingPeer::onFrame(const CMSG& frame)
{
    if (frame.id != heardId_) {
        return {};
    }
    if ((frame.data[0] & startMask_) == startCommand_) {
        return nextBlock();
    }
    if (frame.data[0] == 0xA2) {
        ++acknowledgementsHeard_;
        // Moves on by acknowledged segments only, so after a loss the next block restarts at the
        // missing one; min trims a short last segment.
        position_ = std::min(position_ + size_t(frame.data[1]) * 7, data_.size());
        if (position_ == data_.size()) {
            return {endFrame()};
        }
        blockSize_ = frame.data[2];
        return nextBlock();
    }
    ended_ = frame.data[0] == 0xA1;
    return {};
}

std::vector<CMSG> BlockSendingPeer::nextBlock()
{
    if (blocksSent_ == kMostBlocks) {
        return {};
    }
    ++blocksSent_;
    std::vector<CMSG> block = segmentsOf(sendId_, data_, position_, 1, blockSize_);
    if (blocksSent_ == loss_.block && loss_.sequence <= int(block.size())) {
        block.erase(block.begin() + (loss_.sequence - 1));
    }
    return block;
}

CMSG BlockSendingPeer::endFrame() const
{
    // 1 to 7 bytes: 15 bytes give 15 - 14 = 1, 14 give 7.
    const size_t lastBytes = data_.size() - (data_.size() - 1) / 7 * 7;
    const uint16_t crc = canCalCalcCRC(data_.data(), int32_t(data_.size()), 0);
    return frameOf(sendId_, {uint8_t(0xC1 | (7 - lastBytes) << 2), uint8_t(crc), uint8_t(crc >> 8)});
}

}  // namespace obexa::test
