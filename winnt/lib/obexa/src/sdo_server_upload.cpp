/*
 * Receives the object a client writes, from the initiate request itself or from the segments after
 * it. Data are stored before the acknowledgement is built, and onWritten then reads the next
 * segment or finishes, depending on done_. capacity_ is the limit during the transfer and the
 * number of bytes received after a success.
 */
#include "sdo_server_upload.h"

namespace obexa::sdo {

Step ServerUpload::begin(const Frame& request)
{
    // This bit comes first because an expedited request has data in bytes 4-7, which the next
    // check would read as a size.
    if (request.data[0] & kExpedited) {
        return takeExpedited(request);
    }
    if (request.data[0] & kSizeIndicated) {
        if (readLe32(&request.data[4]) > static_cast<uint32_t>(capacity_)) {
            capacity_ = 0;
            return Step::abort(kAbortOutOfMemory, MCAL_BUFFER_OVERFLOW);
        }
    }
    return Step::write(commandFrame(kInitiateDownloadAnswer, muxOf(request)));
}

Step ServerUpload::takeExpedited(const Frame& request)
{
    const int32_t count = expeditedDataCount(request.data[0]);
    if (capacity_ < count) {
        capacity_ = 0;
        return Step::abort(kAbortOutOfMemory, MCAL_BUFFER_OVERFLOW);
    }
    if (!sink_.put(&request.data[4], count, 0)) {
        return Step::abort(kAbortConsumerRefused, MCAL_HANDLER_REFUSED);
    }
    capacity_ = received_ = count;
    done_ = true;
    return Step::write(commandFrame(kInitiateDownloadAnswer, muxOf(request)));
}

Step ServerUpload::onFailure(CanCalResult result) const
{
    return abortFailedMove(result);
}

Step ServerUpload::onAnswer(const Frame& segment)
{
    if (commandClass(segment) == kClassAbort) {
        return Step::finish(ABORT);
    }
    if (commandClass(segment) != kDownloadSegmentRequest) {
        return Step::abort(kAbortBadCommand, MCAL_WRONG_CLIENT_REQUEST);
    }
    if ((segment.data[0] & kToggle) != toggle_) {
        return Step::abort(kAbortToggle, MCAL_TOGGLE_ERROR);
    }
    const int32_t count = segmentDataCount(segment.data[0]);
    // The limit holds for each segment, as the client may have announced no size.
    if (received_ + count > capacity_) {
        return Step::abort(kAbortOutOfMemory, MCAL_BUFFER_OVERFLOW);
    }
    if (!sink_.put(&segment.data[1], count, received_)) {
        return Step::abort(kAbortConsumerRefused, MCAL_HANDLER_REFUSED);
    }
    received_ += count;
    Frame answer;
    // The answer repeats the segment's toggle, so it is built before the flip: 0x20, then 0x30,
    // then 0x20 again.
    answer.data[0] = kDownloadSegmentAnswer | toggle_;
    toggle_ ^= kToggle;
    // The last segment still has to be acknowledged, so done_ takes effect in onWritten and not
    // here.
    done_ = segment.data[0] & kLastSegment;
    return Step::write(answer);
}

Step ServerUpload::onWritten(CanCalResult result)
{
    if (result != MCAL_OK) {
        return Step::finish(result);
    }
    if (!done_) {
        return Step::read();
    }
    // The limit gives way to the count only once the final acknowledgement is written; a failed
    // write leaves a segmented transfer's capacity_ unchanged.
    capacity_ = received_;
    return Step::finish(MCAL_OK);
}

}  // namespace obexa::sdo
