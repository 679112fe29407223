#include "sdo_block_receiver.h"

#include "sdo_crc.h"

#include <algorithm>

namespace obexa::sdo {

Step BlockReceiver::start(bool crc)
{
    crc_ = crc;
    return Step::readBlock(blockSize_);
}

void BlockReceiver::store(const uint8_t* bytes, int32_t count)
{
    std::copy_n(bytes, count, buffer_ + stored_);
    stored_ += count;
    if (crc_) {
        crcValue_ = crc16(bytes, count, crcValue_);
    }
}

Step BlockReceiver::onBlock(std::span<const Frame> frames)
{
    bool sequenceError = false;
    for (const Frame& segment : frames) {
        if (segment.data[0] == kAbortCommand) {
            return peerAborted();
        }
        const int32_t sequence = segment.data[0] & kSequenceMask;
        if (awaitingRepeat_) {
            // The rest of a broken block was acknowledged already: only the
            // sender's repeated block, starting at 1, is taken in.
            if (sequence != 1) {
                continue;
            }
            awaitingRepeat_ = false;
        }
        if (sequence != good_ + 1) {
            // The sender repeats from the last segment in order. After none
            // in order the block size stays: a block of none cannot be sent.
            if (good_ > 0) {
                blockSize_ = good_;
            }
            sequenceError = true;
            awaitingRepeat_ = true;
            break;
        }
        ++good_;
        if (segment.data[0] & kLastSegmentOfData) {
            std::copy_n(&segment.data[1], kSegmentBytes, lastSegment_.begin());
            lastArrived_ = true;
            break;
        }
        if (stored_ + kSegmentBytes > capacity_) {
            return Step::abort(kAbortOutOfMemory, MCAL_BUFFER_OVERFLOW);
        }
        store(&segment.data[1], kSegmentBytes);
    }
    if (good_ == blockSize_ || lastArrived_ || sequenceError) {
        return acknowledge();
    }
    return Step::readBlock(blockSize_);
}

Step BlockReceiver::acknowledge()
{
    Frame ack;
    ack.data[0] = kBlockAcknowledge;
    ack.data[1] = static_cast<uint8_t>(good_);
    ack.data[2] = static_cast<uint8_t>(blockSize_);
    good_ = 0;
    return Step::write(ack);
}

Step BlockReceiver::onWritten(CanCalResult result)
{
    if (ending_) {
        return Step::finish(MCAL_OK);  // the sender is done whether it hears the end answer or not
    }
    if (result != MCAL_OK) {
        return Step::finish(result);
    }
    return lastArrived_ ? Step::read() : Step::readBlock(blockSize_);
}

Step BlockReceiver::onAnswer(const Frame& end)
{
    if (isAbort(end)) {
        return peerAborted();
    }
    if (!commandMatches(end, kBlockEndMask, kBlockEnd)) {
        return Step::abort(kAbortBadCommand, MCAL_WRONG_BLOCK_END);
    }
    const int32_t count = endFrameDataCount(end.data[0]);
    if (stored_ + count > capacity_) {
        return Step::abort(kAbortOutOfMemory, MCAL_BUFFER_OVERFLOW);
    }
    // Only the bytes the end frame tells count, not the padding after them.
    store(lastSegment_.data(), count);
    capacity_ = stored_;
    if (crc_ && readLe16(&end.data[1]) != crcValue_) {
        return Step::abort(kAbortCrc, MCAL_CRC_ERROR);
    }
    ending_ = true;
    Frame answer;
    answer.data[0] = kBlockEndAnswer;
    return Step::write(answer);
}

}  // namespace obexa::sdo
