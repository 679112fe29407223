#pragma once

// The client side of an SDO upload (reading an object from the server),
// expedited or segmented, as small handlers of the server's answers.

#include "sdo_data_hooks.h"
#include "sdo_step.h"

namespace obexa::sdo {

// A client upload whose server announces more bytes than the caller's
// buffer (capacity) holds: with CANCAL_MUX_REPORT_SIZE in mux the caller
// learns the size and the server stays in the transfer, so that the caller
// may go on with a larger buffer on the held answer; else the transfer is
// aborted. Nothing when the size fits.
std::optional<Step> refuseOversizedUpload(uint32_t size, uint32_t mux, int32_t& capacity);

class ClientUpload {
public:
    // capacity is the caller's in/out length: the buffer size in, the bytes
    // received (or the announced size with 198) out. byteCount is the
    // handle's count of bytes moved by the segments.
    ClientUpload(uint16_t flags, uint32_t mux, UploadSink sink, int32_t& capacity, int32_t& byteCount);

    Step begin();
    Step onAnswer(const Frame& answer) { return (this->*answerHandler_)(answer); }
    // The request could not be sent or no answer came.
    Step onFailure(CanCalResult result) const;

private:
    using AnswerHandler = Step (ClientUpload::*)(const Frame&);

    Step onInitiateAnswer(const Frame& answer);
    Step takeExpedited(const Frame& answer);
    Step startSegments(const Frame& answer);
    Step onSegment(const Frame& answer);
    Step requestSegment() const;

    uint16_t flags_;
    uint32_t mux_;
    UploadSink sink_;
    int32_t& capacity_;
    int32_t& byteCount_;
    AnswerHandler answerHandler_ = &ClientUpload::onInitiateAnswer;
    int32_t received_ = 0;
    uint8_t toggle_ = 0;
};

}  // namespace obexa::sdo
