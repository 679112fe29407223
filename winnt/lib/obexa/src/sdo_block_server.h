#pragma once

// The server side of block transfers, serving the request held by the
// handle: answer it, then send or take in the blocks.

#include "sdo_block_receiver.h"
#include "sdo_block_sender.h"

namespace obexa::sdo {

// Answers a client's block upload request with the data.
class ServerBlockDownload {
public:
    ServerBlockDownload(uint16_t flags, const uint8_t* data, int32_t length)
        : flags_(flags), length_(length), sender_(data, length)
    { }

    // request is the held initiate block upload request.
    Step begin(const Frame& request);
    Step onAnswer(const Frame& answer) { return sending_ ? sender_.onAnswer(answer) : onStart(answer); }
    Step onFailure(CanCalResult result) const { return abortFailedMove(result); }
    Step onWritten(CanCalResult result) { return sender_.onWritten(result); }

private:
    Step onStart(const Frame& answer);

    uint16_t flags_;
    int32_t length_;
    BlockSender sender_;
    int32_t firstBlockSize_ = 0;
    bool crc_ = false;
    bool sending_ = false;
};

// Takes in a client's block download.
class ServerBlockUpload {
public:
    // capacity is the caller's in/out length: the buffer size in, the bytes
    // received out.
    ServerBlockUpload(uint16_t flags, uint8_t* buffer, int32_t& capacity) : flags_(flags), receiver_(buffer, capacity)
    { }

    // request is the held initiate block download request.
    Step begin(const Frame& request);
    Step onAnswer(const Frame& end) { return receiver_.onAnswer(end); }
    Step onFailure(CanCalResult result) const { return abortFailedMove(result); }
    Step onWritten(CanCalResult result);
    Step onBlock(std::span<const Frame> frames) { return receiver_.onBlock(frames); }

private:
    uint16_t flags_;
    BlockReceiver receiver_;
    bool crc_ = false;
    bool receiving_ = false;
};

}  // namespace obexa::sdo
