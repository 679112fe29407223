/*
 * Cuts the data into blocks of numbered segments and moves on only as far as the receiver
 * acknowledges. start sends the first block; after each block is written an acknowledgement is
 * read, which leads to another block or, once the last segment is confirmed, to the end frame.
 * position_ holds the confirmed progress, and ending_ sends the final answer to onEndAnswer.
 */
#include "sdo_block_sender.h"

#include "sdo_crc.h"

#include <algorithm>

namespace obexa::sdo {

Step BlockSender::start(int32_t blockSize, bool crc)
{
    blockSize_ = blockSize;
    crc_ = crc;
    return sendBlock();
}

Step BlockSender::sendBlock()
{
    // The size comes from the peer's frame, where a byte can hold up to 255. The limit of 127 also
    // keeps the loop inside segments_.
    if (blockSize_ <= 0 || blockSize_ > kMaxBlockSize) {
        return Step::abort(kAbortBlockSize, MCAL_WRONG_SERVER_ANSWER);
    }
    // A local copy, because position_ may advance only on an acknowledgement.
    int32_t position = position_;
    segmentCount_ = 0;
    blockEndsData_ = false;
    while (segmentCount_ < blockSize_ && !blockEndsData_) {
        // Ten bytes give segments of 7 and 3 with first bytes 0x01 and 0x82. Empty data still
        // gives one segment, 0x81 with no bytes.
        const int32_t count = std::min(kSegmentBytes, length_ - position);
        Frame& segment = segments_[size_t(segmentCount_)];
        segment = Frame{};
        std::copy_n(data_ + position, count, &segment.data[1]);
        position += count;
        segment.data[0] = static_cast<uint8_t>(++segmentCount_);
        if (position == length_) {
            segment.data[0] |= kLastSegmentOfData;
            blockEndsData_ = true;
            lastSegmentBytes_ = count;
        }
    }
    return Step::send(std::span<const Frame>(segments_.data(), size_t(segmentCount_)));
}

Step BlockSender::onWritten(CanCalResult result)
{
    // A block that could not be queued never reached the receiver: no abort.
    return result == MCAL_OK ? Step::read() : Step::finish(result);
}

Step BlockSender::onAcknowledge(const Frame& answer)
{
    if (isAbort(answer)) {
        return peerAborted();
    }
    if (answer.data[0] != kBlockAcknowledge) {
        return Step::abort(kAbortBadCommand, MCAL_WRONG_SERVER_ANSWER);
    }
    // If 20 bytes went out as 3 segments and 2 are acknowledged, position_ becomes 14 and the last
    // 6 bytes are sent again as segment 1. With all 3 acknowledged, 21 is cut to 20.
    const int32_t acknowledged = answer.data[1];
    if (acknowledged > blockSize_) {
        return Step::abort(kAbortSequence, MCAL_WRONG_SERVER_ANSWER);
    }
    // The segments after the acknowledged one go out again in the next block.
    position_ = std::min(position_ + acknowledged * kSegmentBytes, length_);
    if (blockEndsData_ && acknowledged >= segmentCount_) {
        return sendEnd();
    }
    blockSize_ = answer.data[2];
    return sendBlock();
}

Step BlockSender::sendEnd()
{
    Frame end;
    // For 3 bytes in the last segment this gives 0xC1 | (4 << 2) = 0xD1.
    end.data[0] = endFrameCommand(lastSegmentBytes_);
    if (crc_) {
        // Computed over the source data rather than while sending, so repeated segments do not
        // count twice.
        writeLe16(&end.data[1], crc16(data_, length_, 0));
    }
    ending_ = true;
    return Step::exchange(end);
}

Step BlockSender::onEndAnswer(const Frame& answer) const
{
    if (isAbort(answer)) {
        return peerAborted();
    }
    if (!fullFrameMatches(answer, kBlockCommandMask, kBlockEndAnswer)) {
        return Step::abort(kAbortBadCommand, MCAL_WRONG_SERVER_ANSWER);
    }
    if (answer.data[1] > blockSize_) {
        return Step::abort(kAbortSequence, MCAL_WRONG_SERVER_ANSWER);
    }
    return Step::finish(MCAL_OK);
}

}  // namespace obexa::sdo
