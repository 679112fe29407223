#pragma once

// The client side of block transfers: the initiate exchange that agrees on
// block size and CRC, then the blocks.

#include "sdo_block_receiver.h"
#include "sdo_block_sender.h"

namespace obexa::sdo {

class ClientBlockDownload {
public:
    ClientBlockDownload(uint16_t flags, uint32_t mux, const uint8_t* data, int32_t length)
        : flags_(flags), mux_(mux), length_(length), sender_(data, length)
    { }

    Step begin() const;
    Step onAnswer(const Frame& answer) { return sending_ ? sender_.onAnswer(answer) : onInitiateAnswer(answer); }
    Step onFailure(CanCalResult result) const { return abortFailedMove(result); }
    Step onWritten(CanCalResult result) { return sender_.onWritten(result); }

private:
    Step onInitiateAnswer(const Frame& answer);

    uint16_t flags_;
    uint32_t mux_;
    int32_t length_;
    BlockSender sender_;
    bool sending_ = false;
};

class ClientBlockUpload {
public:
    // capacity is the caller's in/out length: the buffer size in, the bytes
    // received (or the announced size with 198) out.
    ClientBlockUpload(uint16_t flags, uint32_t mux, uint8_t* buffer, int32_t& capacity)
        : flags_(flags), mux_(mux), capacity_(capacity), receiver_(buffer, capacity)
    { }

    Step begin() const;
    Step onAnswer(const Frame& answer) { return receiving_ ? receiver_.onAnswer(answer) : onInitiateAnswer(answer); }
    Step onFailure(CanCalResult result) const { return abortFailedMove(result); }
    Step onWritten(CanCalResult result);
    Step onBlock(std::span<const Frame> frames) { return receiver_.onBlock(frames); }

    // The server chose a normal upload: its answer is held for it.
    bool handsOver() const { return handsOver_; }

private:
    Step onInitiateAnswer(const Frame& answer);

    uint16_t flags_;
    uint32_t mux_;
    int32_t& capacity_;
    BlockReceiver receiver_;
    Frame startFrame_;
    bool crc_ = false;
    bool receiving_ = false;
    bool handsOver_ = false;
};

}  // namespace obexa::sdo
