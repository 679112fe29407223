/*
 * Answers a client's read request, in one frame up to 4 bytes and otherwise one segment per client
 * request. Each answer is a write step, after which onWritten either reads the next request or
 * ends the transfer. done_ links the two: it is set while the last answer is built and looked at
 * once that answer is written.
 */
#include "sdo_server_download.h"

#include <algorithm>

namespace obexa::sdo {

Step ServerDownload::begin(const Frame& request)
{
    const uint32_t mux = muxOf(request);
    if (length_ <= 4) {
        return answerExpedited(mux);
    }
    if (flags_ & CANCAL_FLAG_SDO_NO_SIZE) {
        return Step::write(commandFrame(kSegmentedUploadUnsized, mux));
    }
    Frame answer = commandFrame(kSegmentedUploadSized, mux);
    writeLe32(&answer.data[4], static_cast<uint32_t>(length_));
    return Step::write(answer);
}

Step ServerDownload::answerExpedited(uint32_t mux)
{
    const bool noSize = flags_ & CANCAL_FLAG_SDO_NO_SIZE;
    // 2 bytes with the size indicated give (4 - 2) << 2 | 0x43 = 0x4B.
    Frame answer = commandFrame(noSize ? kExpeditedUploadUnsized : expeditedSized(kExpeditedUploadSized, length_), mux);
    if (!source_.fill(&answer.data[4], length_, 0)) {
        return Step::abort(kAbortProviderRefused, MCAL_HANDLER_REFUSED);
    }
    done_ = true;
    return Step::write(answer);
}

Step ServerDownload::onFailure(CanCalResult result) const
{
    return abortFailedMove(result);
}

Step ServerDownload::onAnswer(const Frame& request)
{
    if (commandClass(request) == kClassAbort) {
        return Step::finish(ABORT);
    }
    if (commandClass(request) != kUploadSegmentRequest) {
        return Step::abort(kAbortBadCommand, MCAL_WRONG_CLIENT_REQUEST);
    }
    // The first segment request must have the toggle clear and the next one set, so asking for the
    // same segment twice ends the transfer.
    if ((request.data[0] & kToggle) != toggle_) {
        return Step::abort(kAbortToggle, MCAL_TOGGLE_ERROR);
    }
    const int32_t count = std::min(7, length_ - sent_);
    Frame segment;
    if (!source_.fill(&segment.data[1], count, sent_)) {
        return Step::abort(kAbortProviderRefused, MCAL_HANDLER_REFUSED);
    }
    // sent_ moves before done_ is worked out, and toggle_ flips only after the command byte has
    // used it. For 9 bytes the second segment holds 2 and starts with 0x0A | 0x10 | 1 = 0x1B.
    sent_ += count;
    done_ = sent_ == length_;
    segment.data[0] = segmentUnusedBits(count) | toggle_ | (done_ ? kLastSegment : 0);
    toggle_ ^= kToggle;
    return Step::write(segment);
}

Step ServerDownload::onWritten(CanCalResult result)
{
    // A failed write ends the transfer with its own result and asks for no abort frame.
    if (result != MCAL_OK || done_) {
        return Step::finish(result);
    }
    return Step::read();
}

}  // namespace obexa::sdo
