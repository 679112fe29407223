#pragma once

// The client side of an SDO download (writing an object to the server),
// expedited up to 4 bytes, segmented above, as small handlers of the
// server's answers.

#include "sdo_data_hooks.h"
#include "sdo_step.h"

namespace obexa::sdo {

class ClientDownload {
public:
    // length is the number of bytes to write (0 or more); byteCount is the
    // handle's count of bytes moved by the segments.
    ClientDownload(uint16_t flags, uint32_t mux, DownloadSource source, int32_t length, int32_t& byteCount);

    Step begin();
    Step onAnswer(const Frame& answer) { return (this->*answerHandler_)(answer); }
    // The request could not be sent or no answer came.
    Step onFailure(CanCalResult result) const;

private:
    using AnswerHandler = Step (ClientDownload::*)(const Frame&);

    bool expedited() const { return length_ <= 4; }
    Step onInitiateAnswer(const Frame& answer);
    Step onSegmentAnswer(const Frame& answer);
    Step sendSegment();

    uint16_t flags_;
    uint32_t mux_;
    DownloadSource source_;
    int32_t length_;
    int32_t& byteCount_;
    AnswerHandler answerHandler_ = &ClientDownload::onInitiateAnswer;
    bool inSegments_ = false;
    int32_t sent_ = 0;  // bytes acknowledged by the server
    int32_t segmentCount_ = 0;  // bytes in the segment awaiting its answer
    uint8_t toggle_ = 0;
};

}  // namespace obexa::sdo
