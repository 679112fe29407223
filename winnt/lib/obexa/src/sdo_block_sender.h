#pragma once

// The sending side of a block transfer once it is agreed: blocks of
// segments as the receiver sizes them, each acknowledged, then the end
// frame with the CRC.

#include "sdo_block_frame.h"
#include "sdo_step.h"

#include <array>

namespace obexa::sdo {

class BlockSender {
public:
    BlockSender(const uint8_t* data, int32_t length) : data_(data), length_(length) { }

    // The receiver's first block size and whether the CRC was agreed.
    Step start(int32_t blockSize, bool crc);
    // The block went out, or could not.
    Step onWritten(CanCalResult result);
    // An acknowledgement, or the answer to the end frame.
    Step onAnswer(const Frame& answer) { return ending_ ? onEndAnswer(answer) : onAcknowledge(answer); }
    Step onFailure(CanCalResult result) const { return abortFailedMove(result); }

private:
    Step sendBlock();
    Step onAcknowledge(const Frame& answer);
    Step sendEnd();
    Step onEndAnswer(const Frame& answer) const;

    const uint8_t* data_;
    int32_t length_;
    bool crc_ = false;
    std::array<Frame, kMaxBlockSize> segments_;
    int32_t position_ = 0;  // first byte of the block in flight
    int32_t blockSize_ = 0;
    int32_t segmentCount_ = 0;  // segments of the block in flight
    bool blockEndsData_ = false;
    int32_t lastSegmentBytes_ = 0;
    bool ending_ = false;
};

}  // namespace obexa::sdo
