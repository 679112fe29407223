/*
 * Serves a block request that the handle already holds: begin checks its kind and answers it, then
 * the blocks are left to a BlockSender or BlockReceiver. The sending side waits for the client's
 * start frame first, while the receiving side starts as soon as its answer is written.
 */
#include "sdo_block_server.h"

namespace obexa::sdo {

Step ServerBlockDownload::begin(const Frame& request)
{
    if (commandClass(request) != kBlockUploadRequest) {
        return Step::finish(MCAL_WRONG_CLIENT_REQUEST);
    }
    // Kept until the start frame arrives; BlockSender checks its range when it builds the first
    // block.
    firstBlockSize_ = request.data[kBlockSizeByte];
    crc_ = (request.data[0] & kBlockCrc) && (flags_ & CANCAL_FLAG_SDO_CRC);
    const bool noSize = flags_ & CANCAL_FLAG_SDO_NO_SIZE;
    Frame answer = commandFrame(kBlockInitiateDownload | (crc_ ? kBlockCrc : 0) | (noSize ? 0 : kBlockSizeIndicated),
                                muxOf(request));
    if (!noSize) {
        writeLe32(&answer.data[4], static_cast<uint32_t>(length_));
    }
    return Step::exchange(answer);
}

Step ServerBlockDownload::onStart(const Frame& answer)
{
    if (isAbort(answer)) {
        return peerAborted();
    }
    if (!fullFrameMatches(answer, kBlockCommandMask, kBlockStartUpload)) {
        return Step::abort(kAbortBadCommand, MCAL_WRONG_SERVER_ANSWER);
    }
    sending_ = true;
    return sender_.start(firstBlockSize_, crc_);
}

Step ServerBlockUpload::begin(const Frame& request)
{
    if (commandClass(request) != kBlockDownloadRequest) {
        return Step::finish(MCAL_WRONG_CLIENT_REQUEST);
    }
    // The size a client may announce is not read here; the receiver aborts once the data no longer
    // fits the buffer.
    crc_ = (request.data[0] & kBlockCrc) && (flags_ & CANCAL_FLAG_SDO_CRC);
    Frame answer = commandFrame(kBlockInitiateUpload | (crc_ ? kBlockCrc : 0), muxOf(request));
    // Must equal the block size BlockReceiver starts with, or the two sides would disagree on when
    // an acknowledgement is due.
    answer.data[kBlockSizeByte] = kMaxBlockSize;
    return Step::write(answer);
}

Step ServerBlockUpload::onWritten(CanCalResult result)
{
    if (receiving_) {
        return receiver_.onWritten(result);
    }
    // Without the answer the client would not start sending, so there are no blocks to wait for.
    if (result != MCAL_OK) {
        return Step::finish(result);
    }
    receiving_ = true;
    return receiver_.start(crc_);
}

}  // namespace obexa::sdo
