/*
 * Reads one object from an SDO server, each answer leading to the next request or to the end. The
 * initiate answer either holds the data itself or opens a segmented transfer, which then repeats
 * onSegment and requestSegment until the server marks the last segment. capacity_ refers to the
 * caller's length: it is the limit while data arrive and becomes the byte count when the transfer
 * succeeds.
 */
#include "sdo_client_upload.h"

namespace obexa::sdo {

std::optional<Step> refuseOversizedUpload(uint32_t size, uint32_t mux, int32_t& capacity)
{
    // The comparison is unsigned so that an announced size of 0x80000000 or more does not pass as
    // a negative number.
    if (size <= static_cast<uint32_t>(capacity)) {
        return std::nullopt;
    }
    if (mux & CANCAL_MUX_REPORT_SIZE) {
        capacity = static_cast<int32_t>(size);
        return Step::finish(MCAL_BUFFER_TOO_SMALL);
    }
    capacity = 0;
    return Step::abort(kAbortOutOfMemory, MCAL_BUFFER_OVERFLOW);
}

ClientUpload::ClientUpload(uint16_t flags, uint32_t mux, UploadSink sink, int32_t& capacity, int32_t& byteCount)
    : flags_(flags), mux_(mux), sink_(sink), capacity_(capacity), byteCount_(byteCount)
{ }

Step ClientUpload::begin()
{
    return Step::exchange(commandFrame(kInitiateUploadRequest, mux_));
}

Step ClientUpload::onFailure(CanCalResult result) const
{
    return abortFailedMove(result);
}

Step ClientUpload::onInitiateAnswer(const Frame& answer)
{
    if (commandClass(answer) == kClassAbort) {
        return Step::finish(ABORT);
    }
    if (commandClass(answer) != kInitiateUploadResponse) {
        return Step::abort(kAbortBadCommand, MCAL_WRONG_SERVER_ANSWER);
    }
    return (answer.data[0] & kExpedited) ? takeExpedited(answer) : startSegments(answer);
}

Step ClientUpload::takeExpedited(const Frame& answer)
{
    // Command byte 0x4B has 2 unused bytes, so count is 2 and a short answer needs at least 6
    // bytes.
    const int32_t count = expeditedDataCount(answer.data[0]);
    const bool shortAccepted = (flags_ & CANCAL_FLAG_SDO_SHORT_ANSWERS) && answer.length >= count + 4;
    if (answer.length != kFrameLength && !shortAccepted) {
        return Step::abort(kAbortBadCommand, MCAL_WRONG_SERVER_ANSWER);
    }
    if (capacity_ < count) {
        capacity_ = 0;
        return Step::abort(kAbortOutOfMemory, MCAL_BUFFER_OVERFLOW);
    }
    if (!sink_.put(&answer.data[4], count, 0)) {
        return Step::abort(kAbortConsumerRefused, MCAL_HANDLER_REFUSED);
    }
    capacity_ = count;
    return Step::finish(MCAL_OK);
}

Step ClientUpload::startSegments(const Frame& answer)
{
    // Short answers are not accepted here even with the flag set, since the size takes up bytes
    // 4-7.
    if (answer.length != kFrameLength) {
        return Step::abort(kAbortBadCommand, MCAL_WRONG_SERVER_ANSWER);
    }
    if (answer.data[0] & kSizeIndicated) {
        if (auto refused = refuseOversizedUpload(readLe32(&answer.data[4]), mux_, capacity_)) {
            return *refused;
        }
    }
    byteCount_ = 0;
    answerHandler_ = &ClientUpload::onSegment;
    return requestSegment();
}

Step ClientUpload::requestSegment() const
{
    Frame request;
    request.data[0] = kUploadSegmentRequest | toggle_;
    // The command byte is all that a segment request tells the server, so one byte can do.
    request.length = (flags_ & CANCAL_FLAG_SDO_SHORT_SEGMENT_REQUEST) ? 1 : kFrameLength;
    return Step::exchange(request);
}

Step ClientUpload::onSegment(const Frame& answer)
{
    if (commandClass(answer) == kClassAbort) {
        return Step::finish(ABORT);
    }
    if (commandClass(answer) != kUploadSegmentResponse) {
        return Step::abort(kAbortBadCommand, MCAL_WRONG_CLIENT_REQUEST);
    }
    if ((answer.data[0] & kToggle) != toggle_) {
        return Step::abort(kAbortToggle, MCAL_TOGGLE_ERROR);
    }
    const int32_t count = segmentDataCount(answer.data[0]);
    // Checked for each segment because the server may have announced no size, and put knows no
    // limit. With room for 10 and 7 received, a segment of 4 is refused.
    if (received_ + count > capacity_) {
        return Step::abort(kAbortOutOfMemory, MCAL_BUFFER_OVERFLOW);
    }
    if (!sink_.put(&answer.data[1], count, received_)) {
        return Step::abort(kAbortConsumerRefused, MCAL_HANDLER_REFUSED);
    }
    received_ += count;
    byteCount_ += count;
    toggle_ ^= kToggle;
    // Until this point capacity_ must stay the buffer size, as the check above relies on it.
    if (answer.data[0] & kLastSegment) {
        capacity_ = received_;
        return Step::finish(MCAL_OK);
    }
    return requestSegment();
}

}  // namespace obexa::sdo
