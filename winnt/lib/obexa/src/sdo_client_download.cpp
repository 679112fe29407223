/*
 * Writes one object to an SDO server as a state machine whose methods only return the next Step
 * and never touch the bus themselves. begin builds the initiate request, and answerHandler_ then
 * decides who reads the answer: first the initiate check, later the segment check. Each
 * acknowledged segment moves the offset and the toggle on and leads to the next one, until sent_
 * reaches length_.
 */
#include "sdo_client_download.h"

#include <algorithm>

namespace obexa::sdo {

ClientDownload::ClientDownload(uint16_t flags, uint32_t mux, DownloadSource source, int32_t length, int32_t& byteCount)
    : flags_(flags), mux_(mux), source_(source), length_(length), byteCount_(byteCount)
{ }

Step ClientDownload::begin()
{
    const bool noSize = flags_ & CANCAL_FLAG_SDO_NO_SIZE;
    if (expedited()) {
        // With a size, the unused byte count goes into bits 2-3: 3 bytes give (4 - 3) << 2 | 0x23
        // = 0x27.
        Frame request =
            commandFrame(noSize ? kExpeditedDownloadUnsized : expeditedSized(kExpeditedDownloadSized, length_), mux_);
        if (!source_.fill(&request.data[4], length_, 0)) {
            return Step::abort(kAbortProviderRefused, MCAL_HANDLER_REFUSED);
        }
        return Step::exchange(request);
    }
    if (noSize) {
        return Step::exchange(commandFrame(kSegmentedDownloadUnsized, mux_));
    }
    Frame request = commandFrame(kSegmentedDownloadSized, mux_);
    writeLe32(&request.data[4], static_cast<uint32_t>(length_));
    return Step::exchange(request);
}

Step ClientDownload::onFailure(CanCalResult result) const
{
    // Inside the segments every failure is the client's own trouble.
    const bool timedOut = result == CAN_RX_TIMEOUT && !inSegments_;
    return Step::abort(timedOut ? kAbortTimeout : kAbortLocalControl, result);
}

Step ClientDownload::onInitiateAnswer(const Frame& answer)
{
    const bool shortAccepted = (flags_ & CANCAL_FLAG_SDO_SHORT_ANSWERS) && answer.length >= 4;
    if (answer.length != kFrameLength && !shortAccepted) {
        return Step::abort(kAbortBadCommand, MCAL_WRONG_SERVER_ANSWER);
    }
    if (commandClass(answer) == kClassAbort) {
        return Step::finish(ABORT);
    }
    if (commandClass(answer) != kInitiateDownloadResponse) {
        return Step::abort(kAbortBadCommand, MCAL_WRONG_SERVER_ANSWER);
    }
    if (expedited()) {
        return Step::finish(MCAL_OK);
    }
    // The handle's count starts over only here, so an expedited download leaves it as it was.
    byteCount_ = 0;
    inSegments_ = true;
    answerHandler_ = &ClientDownload::onSegmentAnswer;
    return sendSegment();
}

Step ClientDownload::sendSegment()
{
    // 10 bytes go as 7 with toggle 0, then as 3 with command byte (7 - 3) << 1 | 0x10 | 1 = 0x19.
    segmentCount_ = std::min(7, length_ - sent_);
    const bool last = sent_ + segmentCount_ == length_;
    Frame segment;
    if (!source_.fill(&segment.data[1], segmentCount_, sent_)) {
        return Step::abort(kAbortProviderRefused, MCAL_HANDLER_REFUSED);
    }
    segment.data[0] = segmentUnusedBits(segmentCount_) | toggle_ | (last ? kLastSegment : 0);
    return Step::exchange(segment);
}

Step ClientDownload::onSegmentAnswer(const Frame& answer)
{
    if (commandClass(answer) == kClassAbort) {
        return Step::finish(ABORT);
    }
    if (commandClass(answer) != kDownloadSegmentResponse) {
        return Step::abort(kAbortBadCommand, MCAL_WRONG_CLIENT_REQUEST);
    }
    if ((answer.data[0] & kToggle) != toggle_) {
        return Step::abort(kAbortToggle, MCAL_TOGGLE_ERROR);
    }
    // Progress counts only once acknowledged, and the toggle flips after the check because the
    // answer must repeat the toggle of the segment it confirms.
    sent_ += segmentCount_;
    byteCount_ += segmentCount_;
    toggle_ ^= kToggle;
    return sent_ == length_ ? Step::finish(MCAL_OK) : sendSegment();
}

}  // namespace obexa::sdo
