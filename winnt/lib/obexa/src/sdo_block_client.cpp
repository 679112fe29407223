/*
 * Runs the client's initiate exchange and then passes control to a BlockSender or BlockReceiver.
 * Each method returns the next Step, and the answer or write result of that step comes back
 * through onAnswer or onWritten. The flags sending_ and receiving_ mark the handover; until they
 * are set, answers belong to the initiate exchange.
 */
#include "sdo_block_client.h"

#include "sdo_client_upload.h"

namespace obexa::sdo {

Step ClientBlockDownload::begin() const
{
    const bool noSize = flags_ & CANCAL_FLAG_SDO_NO_SIZE;
    const bool crcOffered = flags_ & CANCAL_FLAG_SDO_CRC;
    // With CRC and size the command is 0xC0 | 0x04 | 0x02 = 0xC6; with neither it is 0xC0.
    Frame request =
        commandFrame(kBlockInitiateDownload | (crcOffered ? kBlockCrc : 0) | (noSize ? 0 : kBlockSizeIndicated), mux_);
    if (!noSize) {
        writeLe32(&request.data[4], static_cast<uint32_t>(length_));
    }
    return Step::exchange(request);
}

Step ClientBlockDownload::onInitiateAnswer(const Frame& answer)
{
    if (isAbort(answer)) {
        return peerAborted();
    }
    // A server's download response shares 0xA0 with the upload request, hence the constant. The
    // mask drops the CRC bit: 0xA4 & 0xE3 = 0xA0.
    if (!fullFrameMatches(answer, kBlockCommandMask, kBlockInitiateUpload)) {
        return Step::abort(kAbortBadCommand, MCAL_WRONG_SERVER_ANSWER);
    }
    // The CRC is used only when this side offered it and the server confirmed it.
    const bool crc = (flags_ & CANCAL_FLAG_SDO_CRC) && (answer.data[0] & kBlockCrc);
    sending_ = true;
    return sender_.start(answer.data[kBlockSizeByte], crc);
}

Step ClientBlockUpload::begin() const
{
    Frame request = commandFrame(kBlockInitiateUpload | ((flags_ & CANCAL_FLAG_SDO_CRC) ? kBlockCrc : 0), mux_);
    request.data[kBlockSizeByte] = kMaxBlockSize;
    request.data[kBlockSizeByte + 1] = 0;  // never switch to a normal upload for a small object
    return Step::exchange(request);
}

Step ClientBlockUpload::onInitiateAnswer(const Frame& answer)
{
    if (isAbort(answer)) {
        return peerAborted();
    }
    if (fullFrameMatches(answer, kBlockUploadAnswerMask, kBlockInitiateDownload)) {
        crc_ = (flags_ & CANCAL_FLAG_SDO_CRC) && (answer.data[0] & kBlockCrc);
        if (answer.data[0] & kBlockSizeIndicated) {
            // The announced size is checked before the start frame goes out, so a refused upload
            // ends before any block is sent.
            if (auto refused = refuseOversizedUpload(readLe32(&answer.data[4]), mux_, capacity_)) {
                return *refused;
            }
        }
        // The frame is a member because Step::send gets only a span over it; a local would be gone
        // when the step is carried out.
        startFrame_ = Frame{};
        startFrame_.data[0] = kBlockStartUpload;
        return Step::send(std::span<const Frame>(&startFrame_, 1));
    }
    if (answer.length == kFrameLength && commandClass(answer) == kInitiateUploadResponse) {
        handsOver_ = true;
        return Step::finish(MCAL_OK);
    }
    return Step::abort(kAbortBadCommand, MCAL_WRONG_SERVER_ANSWER);
}

Step ClientBlockUpload::onWritten(CanCalResult result)
{
    // The first call reports on the start frame; later ones concern acknowledgements and the end
    // answer, which are the receiver's.
    if (receiving_) {
        return receiver_.onWritten(result);
    }
    // Whether the start frame was queued shows in the blocks that come.
    receiving_ = true;
    return receiver_.start(crc_);
}

}  // namespace obexa::sdo
