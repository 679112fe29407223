#pragma once

// The server side of a client's upload: answers the held initiate upload
// request with the data, expedited up to 4 bytes, else in the segments the
// client asks for.

#include "sdo_data_hooks.h"
#include "sdo_step.h"

namespace obexa::sdo {

class ServerDownload {
public:
    // length is the number of bytes to send (0 or more).
    ServerDownload(uint16_t flags, DownloadSource source, int32_t length)
        : flags_(flags), source_(source), length_(length)
    { }

    // request is the held initiate upload request.
    Step begin(const Frame& request);
    Step onAnswer(const Frame& request);
    // No segment request came.
    Step onFailure(CanCalResult result) const;
    Step onWritten(CanCalResult result);

private:
    Step answerExpedited(uint32_t mux);

    uint16_t flags_;
    DownloadSource source_;
    int32_t length_;
    int32_t sent_ = 0;
    uint8_t toggle_ = 0;
    bool done_ = false;  // the answer being written is the last
};

}  // namespace obexa::sdo
