#pragma once

// The receiving side of a block transfer once it is agreed: takes in the
// blocks, acknowledges each, then checks the end frame and the CRC.

#include "sdo_block_frame.h"
#include "sdo_step.h"

#include <array>

namespace obexa::sdo {

class BlockReceiver {
public:
    // capacity is the caller's in/out length: the buffer size in, the bytes
    // stored out.
    BlockReceiver(uint8_t* buffer, int32_t& capacity) : buffer_(buffer), capacity_(capacity) { }

    // Whether the CRC was agreed.
    Step start(bool crc);
    Step onBlock(std::span<const Frame> frames);
    // An acknowledgement or the end answer went out, or could not.
    Step onWritten(CanCalResult result);
    // The end frame.
    Step onAnswer(const Frame& end);
    Step onFailure(CanCalResult result) const { return abortFailedMove(result); }

private:
    Step acknowledge();
    void store(const uint8_t* bytes, int32_t count);

    uint8_t* buffer_;
    int32_t& capacity_;
    bool crc_ = false;
    uint16_t crcValue_ = 0;
    int32_t blockSize_ = kMaxBlockSize;
    int32_t good_ = 0;  // segments of this block received in order
    int32_t stored_ = 0;
    std::array<uint8_t, kSegmentBytes> lastSegment_{};  // waits for the end frame to tell its bytes
    bool lastArrived_ = false;
    // A sequence error was acknowledged: the segments of the broken block
    // still coming are dropped until the repeated block starts.
    bool awaitingRepeat_ = false;
    bool ending_ = false;
};

}  // namespace obexa::sdo
