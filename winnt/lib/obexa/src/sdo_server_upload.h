#pragma once

// The server side of a client's download: takes in the data of the held
// initiate download request and of the segments that follow, answering each.

#include "sdo_data_hooks.h"
#include "sdo_step.h"

namespace obexa::sdo {

class ServerUpload {
public:
    // capacity is the caller's in/out length: the buffer size in, the bytes
    // received out.
    ServerUpload(UploadSink sink, int32_t& capacity) : sink_(sink), capacity_(capacity) { }

    // request is the held initiate download request.
    Step begin(const Frame& request);
    Step onAnswer(const Frame& segment);
    // No segment came.
    Step onFailure(CanCalResult result) const;
    Step onWritten(CanCalResult result);

private:
    Step takeExpedited(const Frame& request);

    UploadSink sink_;
    int32_t& capacity_;
    int32_t received_ = 0;
    uint8_t toggle_ = 0;
    bool done_ = false;  // the answer being written is the last
};

}  // namespace obexa::sdo
